// Import: every row read and checked straight into the new stock file, then the new stock
// committed in one change.
#include "stock_tool/import.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "records/book.h"
#include "records/file_system.h"
#include "records/new_stock_file.h"
#include "records/record_copy.h"
#include "records/stock_errors.h"
#include "records/stock_file.h"
#include "records/stock_lock.h"
#include "records/stock_replacement.h"
#include "screen/text/terminal_text.h"
#include "stock_tool/command_result.h"
#include "stock_tool/csv_reader.h"
#include "stock_tool/file_error.h"
#include "stock_tool/import_rows.h"
#include "stock_tool/lock_wait.h"
#include "stock_tool/output_file.h"
#include "stock_tool/record_blocks.h"
#include "stock_tool/record_spool.h"
#include "stock_tool/stock_reading.h"
#include "stock_tool/tool_exit_status.h"

namespace bookshop::stock_tool {

namespace {

constexpr std::size_t kChunkSize = 256 * 1024;

class InputFile {
  public:
    explicit InputFile(const std::string& path) {
        if (path == "-") {
            fd_ = 0;
        } else {
            open_error_ = open_file(path, O_RDONLY, 0, fd_);
        }
    }
    ~InputFile() {
        if (fd_ > 0) {
            static_cast<void>(close_file(fd_));
        }
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    std::error_code open_error() const { return open_error_; }
    [[nodiscard]] std::error_code status(struct stat& status) const {
        return file_status(fd_, status);
    }
    // Bytes read into `chunk`: `got` is 0 at the end.
    [[nodiscard]] std::error_code read(std::vector<char>& chunk, std::size_t& got) const {
        return read_some(
            fd_, std::span(reinterpret_cast<std::uint8_t*>(chunk.data()), chunk.size()), got);
    }

  private:
    int fd_ = -1;
    std::error_code open_error_;
};

std::string input_name_of(const std::string& csv_path) {
    return csv_path == "-" ? "standard input" : csv_path;
}

// False, once said why, when the input cannot be read or is the stock itself (which a
// replacement would write over while reading it).
bool opened(const std::string& stock_path, const InputFile& input, const std::string& input_name) {
    if (input.open_error()) {
        report(file_error(input_name, input.open_error()));
        return false;
    }
    struct stat status{};
    if (const std::error_code error = input.status(status)) {
        report(file_error(input_name, error));
        return false;
    }
    if (const MaybeError refusal =
            refuse_the_stock(stock_path, status, input_name, "import another file")) {
        report(*refusal);
        return false;
    }
    return true;
}

// Every row of `input` read and checked; while no row is bad, the good records go to
// `records`, and `good_rows` counts them. Returns kSuccess, or the exit status once it has
// said what went wrong: each bad row as `FILE:LINE: what is wrong`, what it repeats of the
// input (a header, a character) escaped, so that no byte of the file acts on the terminal.
int read_rows(const std::string& input_name, InputFile& input, RecordBlocks& records,
              long long& good_rows) {
    const std::string shown_name = quoted_name(input_name);
    ImportRows rows(records, [&shown_name](long long line, const std::string& problem) {
        say_error_line(shown_name + ":" + std::to_string(line) + ": " +
                       escape_for_terminal(problem));
    });
    CsvReader reader;
    std::vector<char> chunk(kChunkSize);
    for (;;) {
        std::size_t got = 0;
        if (const std::error_code error = input.read(chunk, got)) {
            report(file_error(input_name, error));
            return kCannotWork;
        }
        if (got == 0) {
            break;
        }
        reader.feed(std::string_view(chunk.data(), got), rows);
    }
    reader.finish(rows);
    rows.end();
    if (rows.bad_rows() > 0) {
        say_error_line("bookshop-stock: " + shown_name + ": " + std::to_string(rows.bad_rows()) +
                       (rows.bad_rows() == 1 ? " bad row" : " bad rows") + "; nothing imported");
        return kProblemFound;
    }
    good_rows = rows.good_rows();
    return kSuccess;
}

// The records already in the stock, kept as they are stored, byte for byte, before the
// imported ones. A cut record at the end is dropped, and said so.
StockError copy_current(const std::string& stock_path, StockFile& current, StockFile& new_stock) {
    const RecordCopy copy = copy_all_records(current, new_stock);
    if (copy.write_error) {
        return {StockStep::writing_new_file, copy.write_error};
    }
    if (const std::error_code error = current.read_error()) {
        return {StockStep::reading_stock, error};
    }
    const std::int64_t fragment =
        current.tell() - copy.records_copied * static_cast<std::int64_t>(kBookSize);
    if (fragment > 0) {
        // Rows after a cut record would all be misaligned; the fragment was never a record.
        say_error_line("bookshop-stock: " + quoted_name(stock_path) + ": dropped a cut record of " +
                       std::to_string(fragment) + " bytes at its end");
    }
    return {};
}

}  // namespace

int check_rows(const std::string& stock_path, const std::string& csv_path, RecordSpool& spool,
               long long& records) {
    const std::string input_name = input_name_of(csv_path);
    InputFile input(csv_path);
    if (!opened(stock_path, input, input_name)) {
        return kCannotWork;
    }
    if (const StockError failure = spool.open(stock_path)) {
        report(file_error(stock_path, failure.error, "making room for the checked rows beside it"));
        return kCannotWork;
    }
    if (const int status = read_rows(input_name, input, spool.records(), records);
        status != kSuccess) {
        return status;
    }
    if (const std::error_code error = spool.finish_adding()) {
        report(file_error(stock_path, error, "keeping the checked rows beside it"));
        return kCannotWork;
    }
    return kSuccess;
}

StockError count_records(const StockFile& current, long long& records) {
    std::int64_t size = 0;
    if (const std::error_code error = current.size(size)) {
        return {StockStep::reading_stock, error};
    }
    records = size / static_cast<std::int64_t>(kBookSize);
    return {};
}

int report_imported(long long records, const long long* replaced) {
    OutputFile out;
    // Out before the caller's result goes, and the replaced stock with it, whose freeing
    // takes a while at millions of records.
    return end_output(out,
                      "imported " + std::to_string(records) +
                          (records == 1 ? " record" : " records") +
                          (replaced != nullptr ? ", replacing " + std::to_string(*replaced) : ""),
                      StockChanged::yes, kSuccess);
}

namespace {

// The whole records' bytes the stock holds now (none when it is absent), looked at without
// the lock: where the rows are put in the new file, after room for the stock's records.
std::int64_t room_for_stock(const std::string& stock_path) {
    struct stat status{};
    if (followed_status(stock_path, status) || !S_ISREG(status.st_mode)) {
        return 0;
    }
    return status.st_size - status.st_size % static_cast<std::int64_t>(kBookSize);
}

// Every row of `csv_path` read and checked straight into `new_stock` (made here beside the
// stock) from `room` on, with no lock held, each written once; `imported` counts them. A bad
// row drops the file. Returns kSuccess, or the exit status once it has said what went wrong.
int write_rows(const std::string& stock_path, const std::string& csv_path, std::int64_t room,
               NewStockFile& new_stock, long long& imported) {
    const std::string input_name = input_name_of(csv_path);
    InputFile input(csv_path);
    if (!opened(stock_path, input, input_name)) {
        return kCannotWork;
    }
    if (const StockError failure = new_stock.create(stock_path)) {
        report(stock_error(stock_path, failure));
        return kCannotWork;
    }
    StockFile& rows_file = new_stock.file();
    if (room > 0) {
        if (const std::error_code error = truncate_file(rows_file.descriptor(), room);
            error || !rows_file.seek(room)) {
            report(stock_error(
                stock_path, {StockStep::writing_new_file, error ? error : rows_file.last_error()}));
            return kCannotWork;
        }
    }
    RecordBlocks records(rows_file, WriteBack::block_by_block);
    if (const int status = read_rows(input_name, input, records, imported); status != kSuccess) {
        return status;
    }
    if (const std::error_code error = records.flush()) {
        report(stock_error(stock_path, {StockStep::writing_new_file, error}));
        return kCannotWork;
    }
    return kSuccess;
}

// The rows are the new stock, as they do not depend on the stock: only the commit takes the
// lock.
int import_replacing(const std::string& stock_path, const std::string& csv_path) {
    NewStockFile new_stock;
    long long imported = 0;
    if (const int status = write_rows(stock_path, csv_path, 0, new_stock, imported);
        status != kSuccess) {
        return status;
    }
    long long replaced = 0;
    const StockReplacement replacement = replace_stock(
        stock_path, WhenAbsent::create, new_stock,
        [&replaced](StockFile& current, StockFile&) { return count_records(current, replaced); },
        lock_wait_notice(stock_path));
    if (const int status = report_replacement(stock_path, replacement); status != kSuccess) {
        return status;
    }
    return report_imported(imported, &replaced);
}

// Moves `length` bytes of `fd` from `from` to `to`, overlapping or not, a block at a time, and
// ends the file after them.
std::error_code move_bytes(int fd, std::int64_t from, std::int64_t to, std::int64_t length) {
    constexpr std::int64_t kBlock = 1024 * 1024;
    std::vector<std::uint8_t> block(static_cast<std::size_t>(std::min(length, kBlock)));
    for (std::int64_t done = 0; done < length;) {
        const std::int64_t size = std::min(kBlock, length - done);
        // Towards the end the last block goes first, so that nothing is overwritten unread.
        const std::int64_t start = to > from ? length - done - size : done;
        const std::span<std::uint8_t> bytes(block.data(), static_cast<std::size_t>(size));
        std::size_t got = 0;
        if (const std::error_code error = read_at(fd, bytes, from + start, got)) {
            return error;
        }
        if (got != bytes.size()) {
            return std::make_error_code(std::errc::io_error);
        }
        if (const std::error_code error = write_at(fd, bytes, to + start)) {
            return error;
        }
        done += size;
    }
    return truncate_file(fd, to + length);
}

// The rows follow the stock's records. They go straight into the new stock file while they
// are read, with no lock held, after room for the records the stock holds now; under the
// lock the stock's records fill that room. Only when another program changed the stock's
// size meanwhile are the rows moved to where its records now end.
int import_adding(const std::string& stock_path, const std::string& csv_path) {
    // Looked at before the input is opened, so that whatever reaches the stock once it is
    // open comes after.
    const std::int64_t room = room_for_stock(stock_path);
    NewStockFile new_stock;
    long long imported = 0;
    if (const int status = write_rows(stock_path, csv_path, room, new_stock, imported);
        status != kSuccess) {
        return status;
    }
    const std::int64_t rows_bytes = imported * static_cast<std::int64_t>(kBookSize);
    const StockReplacement replacement = replace_stock(
        stock_path, WhenAbsent::create, new_stock,
        [&](StockFile& current, StockFile& target) -> StockError {
            std::int64_t size = 0;
            if (const std::error_code error = current.size(size)) {
                return {StockStep::reading_stock, error};
            }
            const std::int64_t stock_bytes = size - size % static_cast<std::int64_t>(kBookSize);
            if (stock_bytes != room) {
                if (const std::error_code error =
                        move_bytes(target.descriptor(), room, stock_bytes, rows_bytes)) {
                    return {StockStep::writing_new_file, error};
                }
            }
            if (!target.seek(0)) {
                return {StockStep::writing_new_file, target.last_error()};
            }
            if (StockError failure = copy_current(stock_path, current, target)) {
                return failure;
            }
            if (target.tell() != stock_bytes) {
                return {StockStep::reading_stock, StockErrc::stock_changed};
            }
            return {};
        },
        lock_wait_notice(stock_path));
    if (const int status = report_replacement(stock_path, replacement); status != kSuccess) {
        return status;
    }
    return report_imported(imported, nullptr);
}

}  // namespace

int import_csv(const std::string& stock_path, const std::string& csv_path, bool replace) {
    return replace ? import_replacing(stock_path, csv_path) : import_adding(stock_path, csv_path);
}

}  // namespace bookshop::stock_tool
