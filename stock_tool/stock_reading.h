// Opening the stock for a read-only pass, telling why a pass stopped early, and refusing a
// file that is the stock itself where another file is meant.
#pragma once

#include <sys/stat.h>

#include <string>

#include "records/stock_file.h"
#include "stock_tool/file_error.h"

namespace bookshop::stock_tool {

// Opens `path` read-only. Refuses a directory, a FIFO or a device: reading one could hang
// or would not be a stock.
[[nodiscard]] MaybeError open_stock(const std::string& path, StockFile& stock);

// After a scan (reads until one fails): the error that ended it before the end of the file.
[[nodiscard]] MaybeError scan_error(const std::string& path, const StockFile& stock);

// Refuses the file whose status is `file` (`name` as the user named it) when it is the stock
// at `stock_path` itself, by device and inode, whatever path or link names either: no
// command writes over the stock it reads, nor takes the stock for its input. `instead` ends
// the message ("write the export to another file").
[[nodiscard]] MaybeError refuse_the_stock(const std::string& stock_path, const struct stat& file,
                                          const std::string& name, const std::string& instead);

// The same for a name: `name` is refused when it leads to the stock; an absent one is not.
[[nodiscard]] MaybeError refuse_the_stock(const std::string& stock_path, const std::string& name,
                                          const std::string& instead);

}  // namespace bookshop::stock_tool
