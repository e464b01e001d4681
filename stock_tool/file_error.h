// A failure of the stock tool: the file it concerns and the reason, for one line on stderr;
// and the one way to standard error.
#pragma once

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

// Writes `line` and a line end to standard error, through the door (records/file_system.h),
// so that an interrupted write goes on. A failure is not said: there is nowhere to say it, and
// the exit status tells the rest.
void say_error_line(const std::string& line);

// Writes `bookshop-stock: FILE: REASON` to standard error, the file's name quoted (and what
// the reason repeats escaped) where it holds bytes a terminal would act on.
void report(const FileError& error);

// Says where leftovers of earlier changes were set aside, and why the replacement failed.
// Returns kSuccess when it did not; kCannotWork when it failed and the stock is as it was;
// kChangedDoNotRepeat when the new stock is in place but may not survive a power cut.
[[nodiscard]] int report_replacement(const std::string& stock_path,
                                     const StockReplacement& replacement);

}  // namespace bookshop::stock_tool
