// `bookshop-stock repair`: a stock that check finds clean, where that needs no guessing.
#pragma once

#include <string>

namespace bookshop::stock_tool {

// Puts back a record that a change cut short left half written, as the next change's lock
// does (and removes the torn and other stocks' journals it removes), then drops a trailing
// fragment, cuts a field without a zero byte to 19 bytes and stores zero bytes after the
// strings, printing one line per record changed; records it cannot mend (an empty title, a
// blank) and journals it may not trust are reported and left as they are. The stock is
// replaced as import replaces it; with `dry_run` nothing is written. Returns 0 when the
// result is clean, 1 when problems were left, 2 when the stock could not be repaired.
[[nodiscard]] int repair_stock(const std::string& stock_path, bool dry_run);

}  // namespace bookshop::stock_tool
