// A failure of the stock tool: the file it concerns and the reason, for one line on stderr.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

#include "records/stock_errors.h"
#include "records/stock_replacement.h"

namespace bookshop::stock_tool {

struct FileError {
    std::string file;    // as the user named it
    std::string reason;  // the system's reason, after what was being done when it matters
};

// Not a value: `std::nullopt` is success.
using MaybeError = std::optional<FileError>;

inline FileError file_error(const std::string& file, std::error_code error,
                            const std::string& doing = "") {
    return {file, doing.empty() ? error.message() : doing + ": " + error.message()};
}

// A failed change or read of the stock `stock_path`, in the tool's words: what was being
// done (when it is more than opening or reading the stock) and why.
FileError stock_error(const std::string& stock_path, const StockError& failure);

// Writes `bookshop-stock: FILE: REASON` to standard error, the file's name quoted (and what
// the reason repeats escaped) where it holds bytes a terminal would act on.
void report(const FileError& error);

// Says where leftovers of earlier changes were set aside, and why the replacement failed (when
// the new stock is in place, that it may not survive a power cut). True when it failed.
bool report_replacement(const std::string& stock_path, const StockReplacement& replacement);

// The fixed meanings of the command's exit statuses.
enum ExitStatus : std::uint8_t {
    kSuccess = 0,
    kProblemFound = 1,  // bad rows, a stock that is not clean, a stock changed meanwhile
    kCannotWork = 2,    // a file that cannot be read or written, a bad command line
};

}  // namespace bookshop::stock_tool
