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

// What a journal beside the stock says, judged as the next change judges it.
enum class JournalState : std::uint8_t {
    // Its writer holds it: a change running now, judged once it has ended.
    live,
    // Of a user who may not change the stock (or not a plain file of one name): never
    // applied, and left as it is.
    untrusted,
    // Cut short or damaged (its size or checksum is wrong), so it says nothing: never
    // applied; the next change removes it.
    torn,
    // Its record is whole, as it was or as it was to be: left; the journal removed.
    record_whole,
    // Its record is part old, part new, byte for byte: the old bytes put back; the journal
    // removed.
    half_written,
    // The stock does not hold its record, old, new or in part (another stock's journal):
    // never applied; the journal removed.
    not_its_record,
};

struct JournalFinding {
    std::string name;  // in the stock's folder
    JournalState state = JournalState::live;
    // Where the journal is whole (record_whole, half_written, not_its_record): the record's
    // place in the stock, from 0.
    std::int64_t offset = 0;

    // The record's number, from 1, as the tool shows it.
    long long record_number() const { return offset / static_cast<std::int64_t>(kBookSize) + 1; }
};

// With the stock's lock held, before anything reads the stock: every journal of the stock
// among `names` (the names in the stock's folder) that no live change holds, and that this
// user may trust (its own, the stock owner's, or one of the stock's group where that group
// may write the stock, outside a folder anyone may write into), is judged. Where the record
// it names is part old, part new (each byte the old one or the new one, and neither whole),
// the old bytes are put back and flushed (a cut record at the end cut back to what it was);
// a whole record, old or new, is left as it is, and so is one that is neither (a journal of
// another stock's, or a torn one, is never applied). Then the journal is removed. A failure
// leaves the journal for the next change, and the stock as it was. `settled` says what each
// journal was found to be, and so what was done with it; a half_written one was put back
// (and the stock perhaps cut back).
[[nodiscard]] StockError settle_journals(const StockLock& lock,
                                         const std::vector<std::string>& names,
                                         std::vector<JournalFinding>& settled);

// Without the lock, applying nothing, for the passes that only read (the stock tool's check,
// list and export): the journals of the stock open as `stock_fd`, whose own file (at the end
// of its links) is `target_path`, each judged as settle_journals judges it. None where a
// change holds the stock's lock now (that change settles them itself, and its own journal is
// no cut's), nor where this user may not list the stock's folder.
[[nodiscard]] StockError look_at_journals(const std::string& target_path, int stock_fd,
                                          std::vector<JournalFinding>& found);

}  // namespace bookshop
