// Buy's append and Modify's checked overwrite, through the lock's own descriptor, synced.
#include "records/record_writes.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <system_error>

#include "records/book.h"
#include "records/file_system.h"
#include "records/leftovers.h"
#include "records/raw_records.h"
#include "records/stock_errors.h"
#include "records/stock_journal.h"
#include "records/stock_lock.h"

namespace bookshop {

namespace {

// Where the record that holds `shown` is now: `position` when it is still there, else the
// first record with those bytes; -1 when none has them.
[[nodiscard]] std::error_code find_record(int fd, std::int64_t position, const BookBytes& shown,
                                          std::int64_t& found) {
    BookBytes there{};
    std::size_t got = 0;
    if (const std::error_code error = read_at(fd, there, position, got)) {
        return error;
    }
    if (got == there.size() && there == shown) {
        found = position;
        return {};
    }
    RawRecordReader records(fd);
    while (records.next(there)) {
        if (there == shown) {
            found = records.record_offset();
            return {};
        }
    }
    found = -1;
    return records.error();
}

}  // namespace

StockError append_record(const StockLock& lock, const book& record) {
    const int fd = lock.descriptor();
    struct stat status{};
    if (const std::error_code error = file_status(fd, status)) {
        return {StockStep::writing_record, error};
    }
    // A cut record at the end is written over, so that every record bought is a whole one;
    // its bytes are kept to be put back if the record cannot be written.
    const std::int64_t size = status.st_size;
    const std::int64_t boundary = size - size % static_cast<std::int64_t>(kBookSize);
    BookBytes fragment{};
    std::size_t fragment_size = 0;
    if (const std::error_code error =
            read_at(fd, std::span(fragment).first(static_cast<std::size_t>(size - boundary)),
                    boundary, fragment_size)) {
        return {StockStep::writing_record, error};
    }
    const std::span<const std::uint8_t> cut_record = std::span(fragment).first(fragment_size);
    const BookBytes bytes = to_bytes(record);
    // Over a cut record the write is one in place, which a power cut may tear: journaled.
    // Past the last whole record it only adds, which a cut cannot tear: the file system
    // shows a file's growth only as far as its bytes reached the disk.
    RecordJournal journal;
    if (!cut_record.empty()) {
        if (const std::error_code error = journal.begin(lock, boundary, cut_record, bytes)) {
            return {StockStep::writing_record, error};
        }
    }
    if (const std::error_code error = write_at(fd, bytes, boundary)) {
        // The file byte for byte as it was: what went out is cut off, the cut record put back.
        const std::error_code cut = truncate_file(fd, size);
        if (cut_record.empty()) {
            return {StockStep::writing_record, error, 0,
                    cut ? LeftBehind::piece_at_end : LeftBehind::nothing};
        }
        if (cut || write_at(fd, cut_record, boundary)) {
            return {StockStep::writing_record, error, 0, LeftBehind::half_written_record};
        }
        // Put back, but kept by the journal until that is on the disk too.
        if (!sync_data(fd)) {
            journal.end();
        }
        return {StockStep::writing_record, error};
    }
    if (const std::error_code error = sync_data(fd)) {
        // Kept: should a cut tear the record before it reaches the disk, it is put back.
        return {StockStep::syncing_record, error};
    }
    journal.end();
    return {};
}

StockError overwrite_record(const StockLock& lock, std::int64_t position, const BookBytes& shown,
                            const book& replacement) {
    const int fd = lock.descriptor();
    std::int64_t found = -1;
    if (const std::error_code error = find_record(fd, position, shown, found)) {
        return {StockStep::reading_stock, error};
    }
    if (found < 0) {
        return {StockStep::writing_record, StockErrc::record_changed};
    }
    const BookBytes bytes = to_bytes(replacement);
    // The disk writes sectors, not records: on the disk before the record is written over,
    // the journal puts the old record back should a cut leave it part old, part new.
    RecordJournal journal;
    if (const std::error_code error = journal.begin(lock, found, shown, bytes)) {
        return {StockStep::writing_record, error};
    }
    if (const std::error_code error = write_at(fd, bytes, found)) {
        // The old record's bytes go out again; until they are on the disk the journal stays.
        if (write_at(fd, shown, found)) {
            return {StockStep::writing_record, error, 0, LeftBehind::half_written_record};
        }
        if (!sync_data(fd)) {
            journal.end();
        }
        return {StockStep::writing_record, error};
    }
    if (const std::error_code error = sync_data(fd)) {
        // Kept: should a cut tear the record before it reaches the disk, it is put back.
        return {StockStep::syncing_record, error};
    }
    journal.end();
    return {};
}

RecordWriteResult write_under_lock(const std::string& stock_path, WhenAbsent when_absent,
                                   const RecordWrite& write, const LockWaitNotice& notice) {
    RecordWriteResult result;
    StockLock lock;
    if (StockError failure = lock.acquire(stock_path, when_absent, notice)) {
        result.error = failure;
        return result;
    }
    result.error = tidy_leftovers(lock, nullptr, result.leftovers_set_aside);
    if (!result.error) {
        result.error = write(lock);
    }
    if (result.error && result.error.step != StockStep::syncing_record &&
        result.error.left == LeftBehind::nothing) {
        result.error.left = lock.remove_if_created();
    }
    if (const std::error_code unsaved = lock.release(); unsaved && !result.error) {
        result.error = {StockStep::saving_stock, unsaved};
    }
    return result;
}

}  // namespace bookshop
