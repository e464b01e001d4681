// Checked records kept on disk, not in memory, until every row of an import is checked.
#pragma once

#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include "records/book.h"
#include "records/safe_write.h"
#include "records/stock_file.h"

namespace bookshop::stock_tool {

class RecordSpool {
  public:
    // A scratch file beside the stock `stock_path` (records/safe_write.h): it has no name,
    // so it disappears with the process, however the process ends.
    [[nodiscard]] StockError open(const std::string& stock_path);
    // Records are stored as the program stores them and written in large blocks.
    [[nodiscard]] std::error_code add(const book& record) {
        const BookBytes bytes = to_bytes(record);
        pending_.insert(pending_.end(), bytes.begin(), bytes.end());
        return pending_.size() >= kBlockSize ? write_pending() : std::error_code{};
    }
    // Ends adding; the records can then be copied out in their order.
    [[nodiscard]] std::error_code finish_adding();
    // Copies every record added, in order and as stored, to the write position of `target`.
    [[nodiscard]] StockError copy_to(StockFile& target);

  private:
    static constexpr std::size_t kBlockSize = 1024 * 1024;

    [[nodiscard]] std::error_code write_pending();

    SafeWrite scratch_;
    StockFile writer_;
    StockFile reader_;
    std::vector<std::uint8_t> pending_;  // the stored bytes of records not yet written
};

}  // namespace bookshop::stock_tool
