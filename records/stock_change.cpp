// Buy's append and Modify's checked overwrite, through the lock's own descriptor.
#include "records/stock_change.h"

#include <sys/stat.h>
#include <unistd.h>

#include <span>

#include "records/positioned_io.h"
#include "records/raw_records.h"
#include "records/stock_errors.h"
#include "records/stock_file.h"

namespace bookshop {

namespace {

[[nodiscard]] std::error_code truncate_to(int fd, std::int64_t size) {
    return ::ftruncate(fd, static_cast<off_t>(size)) == 0 ? std::error_code{} : errno_code();
}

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

std::error_code append_record(const StockLock& lock, const book& record) {
    const int fd = lock.descriptor();
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return errno_code();
    }
    const std::int64_t boundary = status.st_size - status.st_size % static_cast<off_t>(kBookSize);
    if (boundary != status.st_size) {
        if (const std::error_code error = truncate_to(fd, boundary)) {
            return error;
        }
    }
    const BookBytes bytes = to_bytes(record);
    if (const std::error_code error = write_at(fd, bytes, boundary)) {
        static_cast<void>(truncate_to(fd, boundary));
        return error;
    }
    return {};
}

std::error_code overwrite_record(const StockLock& lock, std::int64_t position,
                                 const BookBytes& shown, const book& replacement) {
    const int fd = lock.descriptor();
    std::int64_t found = -1;
    if (const std::error_code error = find_record(fd, position, shown, found)) {
        return error;
    }
    if (found < 0) {
        return StockErrc::record_changed;
    }
    const BookBytes bytes = to_bytes(replacement);
    if (const std::error_code error = write_at(fd, bytes, found)) {
        // The bytes that did go out can go out again: the old record is whole once more.
        static_cast<void>(write_at(fd, shown, found));
        return error;
    }
    return {};
}

}  // namespace bookshop
