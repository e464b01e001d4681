// Import: read and check the whole CSV into a spool, then write the new stock in one change.
#include "stock_tool/import.h"

#include <fcntl.h>

#include <cstdio>
#include <vector>

#include "records/file_system.h"
#include "records/stock_replacement.h"
#include "stock_tool/csv_reader.h"
#include "stock_tool/file_error.h"
#include "stock_tool/record_spool.h"
#include "stock_tool/row_check.h"

namespace bookshop::stock_tool {

namespace {

constexpr std::size_t kChunkSize = 256 * 1024;

// The rows of the input, checked; good records go to the spool while no row was bad.
struct RowChecker {
    RowChecker(const std::string& name, RecordSpool& records_spool)
        : input_name(name), spool(records_spool) {}

    const std::string& input_name;
    RecordSpool& spool;
    bool header_seen = false;
    bool header_good = false;  // rows cannot be read without it
    CsvColumns columns;
    long long bad_rows = 0;
    long long records = 0;
    std::error_code spool_error;
    book record;

    void operator()(const CsvRow& row) {
        const auto complain = [&](const std::string& problem) {
            std::fprintf(stderr, "%s:%lld: %s\n", input_name.c_str(), row.line, problem.c_str());
            ++bad_rows;
        };
        if (!header_seen) {
            header_seen = true;
            const std::string problem = read_header(row, columns);
            header_good = problem.empty();
            if (!header_good) {
                complain(problem);
            }
            return;
        }
        if (!header_good) {
            return;
        }
        if (const std::string problem = check_row(row, columns, record); !problem.empty()) {
            complain(problem);
            return;
        }
        ++records;
        if (bad_rows == 0 && !spool_error) {
            spool_error = spool.add(record);
        }
    }
};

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
    // Bytes read into `chunk`: `got` is 0 at the end.
    [[nodiscard]] std::error_code read(std::vector<char>& chunk, std::size_t& got) const {
        return read_some(
            fd_, std::span(reinterpret_cast<std::uint8_t*>(chunk.data()), chunk.size()), got);
    }

  private:
    int fd_ = -1;
    std::error_code open_error_;
};

// The records already in the stock, kept as they are stored, byte for byte, before the
// imported ones. A cut record at the end is dropped, and said so.
StockError copy_current(const std::string& stock_path, StockFile& current, StockFile& new_stock) {
    const RecordCopy copy = copy_all_records(current, new_stock);
    if (copy.write_error) {
        return {StockStep::writing_new_file, copy.write_error};
    }
    if (!current.eof()) {
        return {StockStep::reading_stock, current.last_error()};
    }
    const std::int64_t fragment =
        current.tell() - copy.records_kept * static_cast<std::int64_t>(kBookSize);
    if (fragment > 0) {
        // Rows after a cut record would all be misaligned; the fragment was never a record.
        std::fprintf(stderr, "bookshop-stock: %s: dropped a cut record of %lld bytes at its end\n",
                     stock_path.c_str(), static_cast<long long>(fragment));
    }
    return {};
}

// Hands the whole input to `reader`, a chunk at a time.
[[nodiscard]] std::error_code read_all(const InputFile& input, CsvReader& reader) {
    std::vector<char> chunk(kChunkSize);
    for (;;) {
        std::size_t got = 0;
        if (const std::error_code error = input.read(chunk, got)) {
            return error;
        }
        if (got == 0) {
            return {};
        }
        reader.feed(std::string_view(chunk.data(), got));
    }
}

}  // namespace

int import_csv(const std::string& stock_path, const std::string& csv_path, bool replace) {
    const std::string input_name = csv_path == "-" ? "standard input" : csv_path;
    InputFile input(csv_path);
    if (input.open_error()) {
        report(file_error(input_name, input.open_error()));
        return kCannotWork;
    }
    RecordSpool spool;
    if (const StockError failure = spool.open(stock_path)) {
        report(file_error(stock_path, failure.error, "making room for the checked rows beside it"));
        return kCannotWork;
    }

    RowChecker checker{input_name, spool};
    CsvReader reader([&checker](const CsvRow& row) { checker(row); });
    if (const std::error_code error = read_all(input, reader)) {
        report(file_error(input_name, error));
        return kCannotWork;
    }
    reader.finish();
    if (!checker.header_seen) {
        std::fprintf(stderr, "%s:1: no header line (title,author,copies)\n", input_name.c_str());
        ++checker.bad_rows;
    }
    if (checker.bad_rows > 0) {
        std::fprintf(stderr, "bookshop-stock: %s: %lld bad %s; nothing imported\n",
                     input_name.c_str(), checker.bad_rows, checker.bad_rows == 1 ? "row" : "rows");
        return kProblemFound;
    }
    if (checker.spool_error) {
        report(file_error(stock_path, checker.spool_error, "keeping the checked rows beside it"));
        return kCannotWork;
    }
    if (const std::error_code error = spool.finish_adding()) {
        report(file_error(stock_path, error, "keeping the checked rows beside it"));
        return kCannotWork;
    }

    long long replaced_records = 0;
    const StockReplacement replacement = replace_stock(
        stock_path, WhenAbsent::create,
        [&](StockFile& current, StockFile& new_stock) -> StockError {
            if (replace) {
                std::int64_t size = 0;
                if (const std::error_code error = current.size(size)) {
                    return {StockStep::reading_stock, error};
                }
                replaced_records = size / static_cast<std::int64_t>(kBookSize);
            } else if (StockError failure = copy_current(stock_path, current, new_stock)) {
                return failure;
            }
            const RecordCopy copy = spool.copy_to(new_stock);
            if (copy.write_error) {
                return {StockStep::writing_new_file, copy.write_error};
            }
            if (const std::error_code error = spool.read_error()) {
                return {StockStep::reading_scratch_file, error};
            }
            return {};
        });
    if (report_replacement(stock_path, replacement)) {
        return kCannotWork;
    }
    std::printf("imported %lld %s", checker.records, checker.records == 1 ? "record" : "records");
    if (replace) {
        std::printf(", replacing %lld", replaced_records);
    }
    std::printf("\n");
    return kSuccess;
}

}  // namespace bookshop::stock_tool
