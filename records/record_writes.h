// The stock's two writes of one record in place, Buy's and Modify's, each made with the
// stock's lock held and on the disk before it returns.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "records/book.h"
#include "records/stock_errors.h"
#include "records/stock_lock.h"

namespace bookshop {

// Buy: adds `record` as the last whole record of the locked stock. A cut record at the end
// (invisible to every scan, and dropped by Delete) is written over, so the new record
// always starts on a record boundary; writing over it is a write in place, journaled as
// Modify's is (records/stock_journal.h), while a record past the last whole one only adds
// to the file: one write and one sync. A failed write cuts back whatever it added and puts
// the cut record back; where that fails too, the error says what is left (LeftBehind). The
// record is then synced to the disk: a failure there (StockStep::syncing_record) means the
// record is stored but may not survive a power cut.
[[nodiscard]] StockError append_record(const StockLock& lock, const book& record);

// Modify: overwrites the record that was shown, `shown` (its exact stored bytes, read at
// `position`), with `replacement`: at `position` when the same bytes are still there, or
// else at the first record that still holds exactly those bytes, since another program's
// Delete may have moved it. When no record does, another program changed or deleted it:
// nothing is written and the error is StockErrc::record_changed. The write is journaled, so
// that a power cut leaves the whole old or the whole new record once the next change has
// looked. A write that fails part-way puts the shown bytes back; where that fails too, the
// record may be half written (LeftBehind::half_written_record) and its journal stays, for the
// next change to put it back. Synced to the disk as append_record is.
[[nodiscard]] StockError overwrite_record(const StockLock& lock, std::int64_t position,
                                          const BookBytes& shown, const book& replacement);

// One of the writes above, made with the lock it is given.
using RecordWrite = std::function<StockError(const StockLock& lock)>;

struct RecordWriteResult {
    StockError error;
    // Where leftovers of earlier changes cut short, holding records found nowhere in the
    // stock, were set aside (records/leftovers.h).
    std::vector<std::string> leftovers_set_aside;
};

// Takes the stock's lock on `stock_path` (which puts back what an earlier change left half
// written), removes the dead new files of earlier changes as every change does
// (tidy_leftovers), makes `write` and gives the lock back. Where the stock lives outside its
// files (the browser's storage, records/file_system.h) that is when the write is saved there;
// a failure to save (StockStep::saving_stock) means the record is not stored. A wait for the
// lock is told to `notice` (StockLock::acquire). A stock the lock made for a write that
// failed is removed again.
[[nodiscard]] RecordWriteResult write_under_lock(const std::string& stock_path,
                                                 WhenAbsent when_absent, const RecordWrite& write,
                                                 const LockWaitNotice& notice = {});

}  // namespace bookshop
