// `bookshop-stock check`: whether the stock holds only whole, well-formed records.
#pragma once

#include <string>

namespace bookshop::stock_tool {

// One line per record with problems, a cut record at the end, and the number of records.
// Returns 0 when the stock is clean, 1 when a problem was reported, 2 when it cannot be read.
[[nodiscard]] int check_stock(const std::string& stock_path);

}  // namespace bookshop::stock_tool
