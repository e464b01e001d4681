// Checked records kept on disk, not in memory, until every row of an import is checked.
#pragma once

#include <string>
#include <system_error>

#include "records/safe_write.h"
#include "records/stock_errors.h"
#include "records/stock_file.h"
#include "stock_tool/record_blocks.h"

namespace bookshop::stock_tool {

class RecordSpool {
  public:
    // A scratch file beside the stock `stock_path` (records/safe_write.h): it has no name,
    // so it disappears with the process, however the process ends.
    [[nodiscard]] StockError open(const std::string& stock_path);
    // Where the records go, stored as the program stores them and written in large blocks.
    RecordBlocks& records() { return records_; }
    // Ends adding; the records can then be copied out in their order.
    [[nodiscard]] std::error_code finish_adding();
    // Copies every record added, in order and as stored, to the write position of `target`.
    [[nodiscard]] StockError copy_to(StockFile& target);

  private:
    SafeWrite scratch_;
    StockFile writer_;
    StockFile reader_;
    RecordBlocks records_{writer_, WriteBack::when_flushed};
};

}  // namespace bookshop::stock_tool
