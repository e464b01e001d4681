// `bookshop-stock export`: every record, in file order, as CSV or JSON in UTF-8.
#pragma once

#include <cstdint>
#include <string>

#include "records/stock_file.h"
#include "stock_tool/file_error.h"
#include "stock_tool/output_file.h"

namespace bookshop::stock_tool {

enum class ExportFormat : std::uint8_t { csv, json };

// Writes to standard output, or with `output_path` to that name (stock_tool/output_file.h:
// a file appears whole or not at all; a FIFO or a device is written into). Returns the exit
// status.
[[nodiscard]] int export_stock(const std::string& stock_path, ExportFormat format,
                               const std::string& output_path);

// Every record of `stock`, from its position on, written to `out` in `format`, then `out`
// committed. `stock_path` names the stock when reading it fails.
[[nodiscard]] MaybeError export_records(StockFile& stock, const std::string& stock_path,
                                        ExportFormat format, OutputFile& out);

}  // namespace bookshop::stock_tool
