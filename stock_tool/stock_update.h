// The one way the stock tool changes the stock: a whole new file swapped in at once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "records/book.h"
#include "records/stock_file.h"
#include "records/stock_lock.h"
#include "stock_tool/file_error.h"

namespace bookshop::stock_tool {

// The stock as it stands when the change begins, read one whole record at a time.
class CurrentStock {
  public:
    explicit CurrentStock(StockFile& stock) : stock_(stock) {}

    // The next whole record; false at the end or on failure.
    [[nodiscard]] bool next(book& record);
    // After the end: the bytes of a cut record after the last whole one.
    std::int64_t fragment_size() const { return fragment_size_; }
    // After the end: why reading stopped early, if it did.
    std::error_code error() const { return error_; }

  private:
    StockFile& stock_;
    long long records_ = 0;
    std::int64_t fragment_size_ = 0;
    std::error_code error_;
};

// Writes the new stock's records into `new_stock`, reading `current` as needed.
using StockWriter = std::function<MaybeError(CurrentStock& current, StockFile& new_stock)>;

// Takes the stock's lock (the one the program's changes take, so no record a running
// program writes is lost), runs `write` into a fresh book2 beside the stock, then flushes
// it to disk, renames it over the stock and flushes the directory: a crash at any moment
// leaves the whole old or the whole new stock. On any failure, `write`'s own included,
// the stock is left exactly as it was and book2 is removed. With `when_absent` create, an
// absent stock is an empty one.
[[nodiscard]] MaybeError change_stock(const std::string& stock_path, WhenAbsent when_absent,
                                      const StockWriter& write);

}  // namespace bookshop::stock_tool
