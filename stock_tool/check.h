// `bookshop-stock check`: whether the stock holds only whole, well-formed records.
#pragma once

#include <string>

namespace bookshop::stock_tool {

// One line per record with problems, a cut record at the end, and the number of records;
// before them, one per journal of a change cut short that lies beside the stock (a record
// perhaps half written, a torn journal, one of another stock's or of an untrusted user).
// Returns 0 when the stock is clean, 1 when a problem was reported, 2 when it cannot be read.
[[nodiscard]] int check_stock(const std::string& stock_path);

}  // namespace bookshop::stock_tool
