// `bookshop-stock list`: the stock as an aligned table for people.
#pragma once

#include <string>

namespace bookshop::stock_tool {

// Record number (from 1), title, author and copies under a header line, titles and authors
// as UTF-8. Returns the exit status.
[[nodiscard]] int list_stock(const std::string& stock_path);

}  // namespace bookshop::stock_tool
