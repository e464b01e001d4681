// A failure of the stock tool: the file it concerns and the reason, for one line on stderr.
#pragma once

#include <optional>
#include <string>
#include <system_error>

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

// Writes `bookshop-stock: FILE: REASON` to standard error.
void report(const FileError& error);

// The fixed meanings of the command's exit statuses.
enum ExitStatus : int {
    kSuccess = 0,
    kProblemFound = 1,  // bad rows, a stock that is not clean
    kCannotWork = 2,    // a file that cannot be read or written, a bad command line
};

}  // namespace bookshop::stock_tool
