// The stock as a pass reads it, one whole record at a time, with what is left at its end.
#pragma once

#include <cstdint>
#include <system_error>

#include "records/book.h"
#include "records/stock_file.h"

namespace bookshop::stock_tool {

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

}  // namespace bookshop::stock_tool
