// Import: read and check the whole CSV into a spool, then write the new stock in one change.
#include "stock_tool/import.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "stock_tool/csv_reader.h"
#include "stock_tool/import_rows.h"
#include "stock_tool/record_spool.h"
#include "stock_tool/stock_update.h"

namespace bookshop::stock_tool {

namespace {

constexpr std::size_t kChunkSize = 256 * 1024;

std::string directory_of(const std::string& path) {
    const std::string directory = std::filesystem::path(path).parent_path().string();
    return directory.empty() ? "." : directory;
}

class InputFile {
  public:
    explicit InputFile(const std::string& path)
        : fd_(path == "-" ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC)),
          open_error_(fd_ < 0 ? errno_code() : std::error_code{}) {}
    ~InputFile() {
        if (fd_ > 0) {
            ::close(fd_);
        }
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    std::error_code open_error() const { return open_error_; }
    // Bytes read into `chunk` (0 at the end), or -1 with errno set.
    ssize_t read(std::vector<char>& chunk) const {
        ssize_t got = 0;
        do {
            got = ::read(fd_, chunk.data(), chunk.size());
        } while (got < 0 && errno == EINTR);
        return got;
    }

  private:
    int fd_;
    std::error_code open_error_;
};

MaybeError copy_records(CurrentStock& current, StockFile& new_stock, const std::string& stock_path,
                        const std::string& temporary_name) {
    book record;
    while (current.next(record)) {
        if (const std::error_code error = new_stock.write(record)) {
            return file_error(stock_path, error, "writing " + temporary_name);
        }
    }
    if (current.error()) {
        return file_error(stock_path, current.error());
    }
    if (current.fragment_size() > 0) {
        // Rows after a cut record would all be misaligned; the fragment was never a record.
        std::fprintf(stderr, "bookshop-stock: %s: dropped a cut record of %lld bytes at its end\n",
                     stock_path.c_str(), static_cast<long long>(current.fragment_size()));
    }
    return std::nullopt;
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
    if (const std::error_code error = spool.open(directory_of(stock_path))) {
        report(file_error(stock_path, error, "making room for the checked rows beside it"));
        return kCannotWork;
    }

    ImportRows rows(spool.records(), [&input_name](long long line, const std::string& problem) {
        std::fprintf(stderr, "%s:%lld: %s\n", input_name.c_str(), line, problem.c_str());
    });
    CsvReader reader;
    std::vector<char> chunk(kChunkSize);
    for (;;) {
        const ssize_t got = input.read(chunk);
        if (got < 0) {
            report(file_error(input_name, errno_code()));
            return kCannotWork;
        }
        if (got == 0) {
            break;
        }
        reader.feed(std::string_view(chunk.data(), static_cast<std::size_t>(got)), rows);
    }
    reader.finish(rows);
    rows.end();
    if (rows.bad_rows() > 0) {
        std::fprintf(stderr, "bookshop-stock: %s: %lld bad %s; nothing imported\n",
                     input_name.c_str(), rows.bad_rows(), rows.bad_rows() == 1 ? "row" : "rows");
        return kProblemFound;
    }
    if (const std::error_code error = spool.finish_adding()) {
        report(file_error(stock_path, error, "keeping the checked rows beside it"));
        return kCannotWork;
    }

    const MaybeError failed =
        change_stock(stock_path, WhenAbsent::create,
                     [&](CurrentStock& current, StockFile& new_stock) -> MaybeError {
                         if (!replace) {
                             if (MaybeError error = copy_records(current, new_stock, stock_path,
                                                                 kTemporaryFileName)) {
                                 return error;
                             }
                         }
                         const RecordCopy copy = spool.copy_to(new_stock);
                         if (copy.write_error) {
                             return file_error(stock_path, copy.write_error,
                                               std::string("writing ") + kTemporaryFileName);
                         }
                         if (const std::error_code error = spool.read_error()) {
                             return file_error(stock_path, error, "reading back the checked rows");
                         }
                         return std::nullopt;
                     });
    if (failed) {
        report(*failed);
        return kCannotWork;
    }
    std::printf("imported %lld %s\n", rows.good_rows(),
                rows.good_rows() == 1 ? "record" : "records");
    return kSuccess;
}

}  // namespace bookshop::stock_tool
