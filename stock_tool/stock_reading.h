// Opening the stock for a read-only pass, and telling why a pass stopped early.
#pragma once

#include <string>

#include "records/stock_file.h"
#include "stock_tool/file_error.h"

namespace bookshop::stock_tool {

// Opens `path` read-only. Refuses a directory, a FIFO or a device: reading one could hang
// or would not be a stock.
[[nodiscard]] MaybeError open_stock(const std::string& path, StockFile& stock);

// After a scan (reads until one fails): the error that ended it before the end of the file.
[[nodiscard]] MaybeError scan_error(const std::string& path, const StockFile& stock);

}  // namespace bookshop::stock_tool
