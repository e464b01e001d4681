// The journal of a record written in place: beside the stock, on the disk before the write,
// removed after it, so that a power cut part-way through the write (which a disk may leave
// part old, part new, sector by sector) is put back by the next program that locks the stock.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "records/book.h"
#include "records/stock_errors.h"

namespace bookshop {

class StockLock;

// One record's journal: where it is written (`offset`, on a record boundary), the bytes there
// before (a whole record, or the cut record at the stock's end that a new record is written
// over: fewer bytes), the 42 bytes written, and a checksum. It is a file of its own,
// ".NAME.journal-XXXXXX" beside the stock's file (records/marked_names.h), made exclusively,
// with the stock's group and permission bits, so that whoever may change the stock may read
// it; its writer holds a lock on it while it lives.
//
//     RecordJournal journal;
//     if (std::error_code error = journal.begin(lock, offset, old_bytes, new_bytes)) { ... }
//     ... the record written in place and synced ...
//     journal.end();
//
// Where the write in place fails and its old bytes cannot be put back, or cannot be flushed,
// the journal is left: the next change puts them back.
class RecordJournal {
  public:
    RecordJournal() = default;
    ~RecordJournal();
    RecordJournal(const RecordJournal&) = delete;
    RecordJournal& operator=(const RecordJournal&) = delete;

    // With the stock's lock held: writes the journal and flushes it and its folder to the
    // disk. On a failure nothing is left of it (where its removal can be made).
    [[nodiscard]] std::error_code begin(const StockLock& lock, std::int64_t offset,
                                        std::span<const std::uint8_t> old_bytes,
                                        const BookBytes& new_bytes);
    // Once the record in place is whole on the disk: the journal goes. Its removal need not
    // reach the disk, and a failure to remove it harms nothing: a journal whose record is
    // whole is removed, untouched, by the next change.
    void end();

  private:
    int fd_ = -1;
    std::string path_;
};

// With the stock's lock held, before anything reads the stock: every journal of the stock
// among `names` (the names in the stock's folder) that no live change holds, and that this
// user may trust (its own, the stock owner's, or one of the stock's group where that group
// may write the stock, outside a folder anyone may write into), is judged. Where the record
// it names is part old, part new (each byte the old one or the new one, and neither whole),
// the old bytes are put back and flushed (a cut record at the end cut back to what it was);
// a whole record, old or new, is left as it is, and so is one that is neither (a journal of
// another stock's, or a torn one, is never applied). Then the journal is removed. A failure
// leaves the journal for the next change, and the stock as it was. `put_back` says whether a
// record was put back (and so the stock perhaps cut back).
[[nodiscard]] StockError settle_journals(const StockLock& lock,
                                         const std::vector<std::string>& names, bool& put_back);

}  // namespace bookshop
