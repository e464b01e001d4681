// Checked records kept on disk, not in memory, until every row of an import is checked.
#pragma once

#include <string>
#include <system_error>

#include "records/book.h"
#include "records/stock_file.h"

namespace bookshop::stock_tool {

class RecordSpool {
  public:
    // An unnamed scratch file in `directory`: it disappears with the process, however it ends.
    [[nodiscard]] std::error_code open(const std::string& directory);
    [[nodiscard]] std::error_code add(const book& record) { return writer_.write(record); }
    // Ends adding; the records can then be read back in their order.
    [[nodiscard]] std::error_code finish_adding() { return writer_.flush(); }
    [[nodiscard]] bool next(book& record) { return reader_.read(record); }
    // After next() gave false: why, when it was not the end.
    std::error_code read_error() const;

  private:
    StockFile writer_;
    StockFile reader_;
};

}  // namespace bookshop::stock_tool
