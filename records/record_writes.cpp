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
#include "records/raw_records.h"
#include "records/stock_errors.h"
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

// The record is written: now it must reach the disk before the program goes on.
[[nodiscard]] StockError synced(int fd) {
    if (const std::error_code error = sync_data(fd)) {
        return {StockStep::syncing_record, error};
    }
    return {};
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
    if (const std::error_code error = write_at(fd, to_bytes(record), boundary)) {
        // The file byte for byte as it was: what went out is cut off, the cut record put back.
        static_cast<void>(truncate_file(fd, size));
        static_cast<void>(write_at(fd, std::span(fragment).first(fragment_size), boundary));
        return {StockStep::writing_record, error};
    }
    return synced(fd);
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
    if (const std::error_code error = write_at(fd, bytes, found)) {
        // The bytes that did go out can go out again: the old record is whole once more.
        static_cast<void>(write_at(fd, shown, found));
        return {StockStep::writing_record, error};
    }
    return synced(fd);
}

StockError write_under_lock(const std::string& stock_path, WhenAbsent when_absent,
                            const RecordWrite& write, const LockWaitNotice& notice) {
    StockLock lock;
    if (const std::error_code error = lock.acquire(stock_path, when_absent, notice)) {
        return {StockStep::opening_stock, error};
    }
    const StockError written = write(lock);
    const std::error_code unsaved = lock.release();
    if (written || !unsaved) {
        return written;
    }
    return {StockStep::saving_stock, unsaved};
}

}  // namespace bookshop
