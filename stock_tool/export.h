// `bookshop-stock export`: every record, in file order, as CSV or JSON in UTF-8.
#pragma once

#include <string>

namespace bookshop::stock_tool {

enum class ExportFormat { csv, json };

// Writes to standard output, or with `output_path` to that file, which appears whole or
// not at all. Returns the exit status.
[[nodiscard]] int export_stock(const std::string& stock_path, ExportFormat format,
                               const std::string& output_path);

}  // namespace bookshop::stock_tool
