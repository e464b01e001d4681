// The end of a command's standard output: its result line out, or, where that cannot be
// written, said on standard error with a status that tells a retry whether the change is made.
#pragma once

#include <string>

#include "stock_tool/output_file.h"

namespace bookshop::stock_tool {

// Whether the command has changed the stock by the time its output ends.
enum class StockChanged : bool { no, yes };

// Writes `result` (a line without its end; nothing when empty) after what `out` holds, then
// everything out, and returns `status`. When not all of it could be written (a full disk, a
// pipe nobody reads), says so on standard error, the result with it, and returns
// kChangedDoNotRepeat when the stock is changed (a retry would change it again), else
// kCannotWork.
[[nodiscard]] int end_output(OutputFile& out, const std::string& result, StockChanged changed,
                             int status);

}  // namespace bookshop::stock_tool
