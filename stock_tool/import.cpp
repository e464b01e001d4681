// Import: read and check the whole CSV into a spool, then write the new stock in one change.
#include "stock_tool/import.h"

#include <fcntl.h>

#include <cstdio>
#include <span>
#include <vector>

#include "records/file_system.h"
#include "records/record_copy.h"
#include "records/stock_replacement.h"
#include "screen/text/terminal_text.h"
#include "stock_tool/csv_reader.h"
#include "stock_tool/file_error.h"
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

    // One line per bad row; what it repeats of the input (a header, a character) is
    // escaped, so that no byte of the file acts on the terminal.
    void complain(long long line, const std::string& problem) {
        std::fprintf(stderr, "%s:%lld: %s\n", quoted_name(input_name).c_str(), line,
                     escape_for_terminal(problem).c_str());
        ++bad_rows;
    }

    void operator()(const CsvRow& row) {
        if (!header_seen) {
            header_seen = true;
            const std::string problem = read_header(row, columns);
            header_good = problem.empty();
            if (!header_good) {
                complain(row.line, problem);
            }
            return;
        }
        if (!header_good) {
            return;
        }
        if (const std::string problem = check_row(row, columns, record); !problem.empty()) {
            complain(row.line, problem);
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

// Every byte of the input through the CSV reader into `checker`.
[[nodiscard]] int read_rows(const std::string& input_name, InputFile& input, RowChecker& checker) {
    CsvReader reader([&checker](const CsvRow& row) { checker(row); });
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
        reader.feed(std::string_view(chunk.data(), got));
    }
    reader.finish();
    return kSuccess;
}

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
                     quoted_name(stock_path).c_str(), static_cast<long long>(fragment));
    }
    return {};
}

}  // namespace

int check_rows(const std::string& stock_path, const std::string& csv_path, RecordSpool& spool,
               long long& records) {
    const std::string input_name = csv_path == "-" ? "standard input" : csv_path;
    InputFile input(csv_path);
    if (input.open_error()) {
        report(file_error(input_name, input.open_error()));
        return kCannotWork;
    }
    if (const StockError failure = spool.open(stock_path)) {
        report(file_error(stock_path, failure.error, "making room for the checked rows beside it"));
        return kCannotWork;
    }
    RowChecker checker{input_name, spool};
    if (const int status = read_rows(input_name, input, checker); status != kSuccess) {
        return status;
    }
    if (!checker.header_seen) {
        checker.complain(1, "no header line (title,author,copies)");
    }
    if (checker.bad_rows > 0) {
        std::fprintf(stderr, "bookshop-stock: %s: %lld bad %s; nothing imported\n",
                     quoted_name(input_name).c_str(), checker.bad_rows,
                     checker.bad_rows == 1 ? "row" : "rows");
        return kProblemFound;
    }
    const std::error_code kept = checker.spool_error ? checker.spool_error : spool.finish_adding();
    if (kept) {
        report(file_error(stock_path, kept, "keeping the checked rows beside it"));
        return kCannotWork;
    }
    records = checker.records;
    return kSuccess;
}

void report_imported(long long records, const long long* replaced) {
    std::printf("imported %lld %s", records, records == 1 ? "record" : "records");
    if (replaced != nullptr) {
        std::printf(", replacing %lld", *replaced);
    }
    std::printf("\n");
}

int import_csv(const std::string& stock_path, const std::string& csv_path, bool replace) {
    RecordSpool spool;
    long long records = 0;
    if (const int status = check_rows(stock_path, csv_path, spool, records); status != kSuccess) {
        return status;
    }
    long long replaced = 0;
    const StockReplacement replacement = replace_stock(
        stock_path, WhenAbsent::create, [&](StockFile& current, StockFile& new_stock) {
            if (replace) {
                std::int64_t size = 0;
                if (const std::error_code error = current.size(size)) {
                    return StockError{StockStep::reading_stock, error};
                }
                replaced = size / static_cast<std::int64_t>(kBookSize);
            } else if (StockError failure = copy_current(stock_path, current, new_stock)) {
                return failure;
            }
            return spool.copy_to(new_stock);
        });
    if (report_replacement(stock_path, replacement)) {
        return kCannotWork;
    }
    report_imported(records, replace ? &replaced : nullptr);
    return kSuccess;
}

}  // namespace bookshop::stock_tool
