// The stock's two writes of one record in place, Buy's and Modify's, each made with the
// stock's lock held and on the disk before it returns.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "records/book.h"
#include "records/stock_errors.h"
#include "records/stock_lock.h"

namespace bookshop {

// Buy: adds `record` as the last whole record of the locked stock. A cut record at the end
// (invisible to every scan, and dropped by Delete) is cut off first, so the new record
// always starts on a record boundary. A failed write cuts back whatever it added. The
// record is then synced to the disk: a failure there (StockStep::syncing_record) means the
// record is stored but may not survive a power cut.
[[nodiscard]] StockError append_record(const StockLock& lock, const book& record);

// Modify: overwrites the record that was shown, `shown` (its exact stored bytes, read at
// `position`), with `replacement`: at `position` when the same bytes are still there, or
// else at the first record that still holds exactly those bytes, since another program's
// Delete may have moved it. When no record does, another program changed or deleted it:
// nothing is written and the error is StockErrc::record_changed. A write that fails
// part-way puts the shown bytes back. Synced to the disk as append_record is.
[[nodiscard]] StockError overwrite_record(const StockLock& lock, std::int64_t position,
                                          const BookBytes& shown, const book& replacement);

// One of the writes above, made with the lock it is given.
using RecordWrite = std::function<StockError(const StockLock& lock)>;

// Takes the stock's lock on `stock_path` (StockStep::opening_stock when it cannot), makes
// `write` and gives the lock back. Where the stock is kept outside its files
// (records/file_system.h) that is when the write is kept; a failure there
// (StockStep::keeping_stock) means the record is not stored. A wait for the lock is told to
// `notice` (StockLock::acquire).
[[nodiscard]] StockError write_under_lock(const std::string& stock_path, WhenAbsent when_absent,
                                          const RecordWrite& write,
                                          const LockWaitNotice& notice = {});

}  // namespace bookshop
