// bookshop-stock's exit statuses: fixed meanings, the same for every command, as grep's and
// diff's have, with one more that tells a script whether to try a change again.
#pragma once

#include <cstdint>

namespace bookshop::stock_tool {

enum ToolExitStatus : std::uint8_t {
    kSuccess = 0,
    kProblemFound = 1,  // bad rows, a stock that is not clean, a stock changed meanwhile
    // A file that cannot be read or written, a bad command line: the stock is as it was.
    kCannotWork = 2,
    // The change of the stock is made, but what came after it failed: its report could not
    // be written, or the new stock could not be flushed to disk. A retry would make it twice.
    kChangedDoNotRepeat = 3,
};

}  // namespace bookshop::stock_tool
