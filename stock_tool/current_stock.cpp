// A pass over the stock, record by record.
#include "stock_tool/current_stock.h"

#include "records/book.h"

#include <cstdint>

namespace bookshop::stock_tool {

bool CurrentStock::next(book& record) {
    if (stock_.read(record)) {
        ++records_;
        return true;
    }
    if (stock_.eof()) {
        fragment_size_ = stock_.tell() - records_ * static_cast<std::int64_t>(kBookSize);
    } else {
        error_ = stock_.read_error();
    }
    return false;
}

}  // namespace bookshop::stock_tool
