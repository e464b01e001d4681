// `bookshop-stock import`: the rows of a CSV file added to the stock, or made the stock.
#pragma once

#include <string>

namespace bookshop::stock_tool {

// Checks every row first; any bad row means nothing is written and each one is listed as
// `FILE:LINE: what is wrong` (status 1). `csv_path` "-" is standard input. With `replace`,
// the stock becomes exactly the rows; without, they follow its records. Returns the exit
// status.
[[nodiscard]] int import_csv(const std::string& stock_path, const std::string& csv_path,
                             bool replace);

}  // namespace bookshop::stock_tool
