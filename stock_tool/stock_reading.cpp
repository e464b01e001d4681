// Read-only passes over the stock file through records/.
#include "stock_tool/stock_reading.h"

#include <sys/stat.h>

#include <optional>
#include <string>
#include <system_error>

#include "records/file_system.h"
#include "records/paths.h"
#include "records/stock_errors.h"
#include "records/stock_file.h"
#include "stock_tool/file_error.h"

namespace bookshop::stock_tool {

// Wraps reads of the stock so that failures come back as a MaybeError, with an empty one meaning
// go on. A pass begins with open_stock, which looks at the file's status before opening it, reads
// until a read fails, then asks scan_error whether an error was the cause. Apart from that, the
// refuse_the_stock that takes a name fetches its status and hands it to the one that compares it
// with the stock.
MaybeError open_stock(const std::string& path, StockFile& stock) {
    struct stat status{};
    if (const std::error_code error = followed_status(path, status)) {
        return file_error(path, error);
    }
    if (S_ISDIR(status.st_mode)) {
        return file_error(path, std::make_error_code(std::errc::is_a_directory));
    }
    if (!S_ISREG(status.st_mode)) {
        return file_error(path, StockErrc::not_a_regular_file);
    }
    if (!stock.open(path, OpenMode::read_only)) {
        return file_error(path, stock.last_error());
    }
    return std::nullopt;
}

MaybeError scan_error(const std::string& path, const StockFile& stock) {
    if (const std::error_code error = stock.read_error()) {
        return file_error(path, error);
    }
    return std::nullopt;
}

MaybeError refuse_the_stock(const std::string& stock_path, const struct stat& file,
                            const std::string& name, const std::string& instead) {
    struct stat stock{};
    // A stock whose status cannot be had, such as an absent one, clashes with nothing, so the file
    // is let through.
    if (followed_status(stock_path, stock) || !S_ISREG(file.st_mode) || !same_file(file, stock)) {
        return std::nullopt;
    }
    return FileError{name, "is the stock itself; " + instead};
}

MaybeError refuse_the_stock(const std::string& stock_path, const std::string& name,
                            const std::string& instead) {
    struct stat file{};
    if (followed_status(name, file)) {
        return std::nullopt;
    }
    return refuse_the_stock(stock_path, file, name, instead);
}

}  // namespace bookshop::stock_tool
