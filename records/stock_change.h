// The stock's two changes of one record, each made with the stock's lock held.
#pragma once

#include <cstdint>
#include <system_error>

#include "records/book.h"
#include "records/stock_lock.h"

namespace bookshop {

// Buy: adds `record` as the last whole record of the locked stock. A cut record at the end
// (invisible to every scan, and dropped by Delete) is cut off first, so the new record
// always starts on a record boundary. A failed write cuts back whatever it added.
[[nodiscard]] std::error_code append_record(const StockLock& lock, const book& record);

// Modify: overwrites the record that was shown, `shown` (its exact stored bytes, read at
// `position`), with `replacement`: at `position` when the same bytes are still there, or
// else at the first record that still holds exactly those bytes, since another program's
// Delete may have moved it. When no record does, another program changed or deleted it:
// nothing is written and the result is StockErrc::record_changed. A write that fails
// part-way puts the shown bytes back.
[[nodiscard]] std::error_code overwrite_record(const StockLock& lock, std::int64_t position,
                                               const BookBytes& shown, const book& replacement);

}  // namespace bookshop
