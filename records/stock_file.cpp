// Buffered record access to the stock file over POSIX file descriptors.
#include "records/stock_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <system_error>
#include <utility>

#include "records/book.h"
#include "records/file_system.h"
#include "records/paths.h"
#include "records/safe_write.h"
#include "records/stock_errors.h"
#include "records/title_match.h"

namespace bookshop {

namespace {

// Reads and writes fixed-size records through one descriptor, with a read buffer and a write
// buffer that share one logical position. Both ways of opening end in open_descriptor, which
// resets that state. Reads refill through buffer_next_record, which first sends out pending
// writes; writes gather in memory until write_out passes them to write_pieces. A failure stays in
// failed_ and blocks later reads, writes and seeks. Because a write can fail long after it was
// accepted, flush() or close() must be checked before the records count as written.
int open_flags(OpenMode mode) {
    switch (mode) {
        case OpenMode::read_write_append:
            return O_RDWR | O_APPEND;  // created by open_or_create when absent
        case OpenMode::read_only:
        case OpenMode::read_only_at_end:
            return O_RDONLY;
        case OpenMode::write_at_end:
            return O_WRONLY | O_CREAT;
    }
    return O_RDONLY;
}

// A handle opened in any mode but read_only stands at the file's size, so reading earlier records
// needs a seek() first.
bool starts_at_end(OpenMode mode) {
    return mode != OpenMode::read_only;
}

[[nodiscard]] std::error_code file_size(int fd, std::int64_t& size) {
    struct stat status{};
    if (const std::error_code error = file_status(fd, status)) {
        return error;
    }
    size = status.st_size;
    return {};
}

}  // namespace

// Pending records are still written out here, but a failure is lost: call close() first to learn
// of it.
StockFile::~StockFile() {
    if (is_open()) {
        (void)close();
    }
}

// An empty code marks the handle failed but keeps the earlier reason, as seek() relies on.
// Dropping the read cursor sends the next read through buffer_next_record, which refuses while
// failed_ is set.
void StockFile::fail(std::error_code error) {
    forget_read_cursor();
    failed_ = true;
    if (error) {
        last_error_ = error;
    }
}

// On a handle that is already open this fails and marks the handle failed, but the file it holds
// stays open.
bool StockFile::open(const std::string& path, OpenMode mode) {
    if (is_open()) {
        fail(std::make_error_code(std::errc::device_or_resource_busy));
        return false;
    }
    // A read sees the stock as it is now, with what other programs that share it changed.
    if (mode != OpenMode::write_at_end) {
        if (const std::error_code error = load_stored_stock()) {
            fail(error);
            return false;
        }
    }
    // O_NONBLOCK keeps the open itself from waiting on a FIFO, which is then refused.
    std::string target;
    if (const StockError refusal = follow_links(path, target)) {
        fail(refusal.error);
        return false;
    }
    int fd = -1;
    bool created = false;
    // The links are already resolved, so O_NOFOLLOW makes the open fail if a link has since taken
    // the file's place.
    const int flags = open_flags(mode) | O_NONBLOCK | O_NOFOLLOW;
    // The permissions 0666 matter only for write_at_end, the one mode here whose flags hold
    // O_CREAT.
    if (const std::error_code error = mode == OpenMode::read_write_append
                                          ? open_or_create(target, flags, fd, created)
                                          : open_file(target, flags, 0666, fd)) {
        fail(error);
        return false;
    }
    // The check is made on the descriptor, not the path, so the file checked is the very file used
    // afterwards.
    if (const std::error_code refusal = refuse_unless_regular(fd)) {
        fail(refusal);
        static_cast<void>(close_file(fd));
        return false;
    }
    return open_descriptor(fd, mode);
}

// Takes over `fd` whatever the result: on failure it is closed here, so the caller must not close
// it again.
bool StockFile::adopt(int fd, OpenMode mode) {
    if (is_open()) {
        fail(std::make_error_code(std::errc::device_or_resource_busy));
        static_cast<void>(close_file(fd));
        return false;
    }
    return open_descriptor(fd, mode);
}

// The size is asked for before the descriptor is stored, so a failure closes `fd` and leaves the
// handle not open.
bool StockFile::open_descriptor(int fd, OpenMode mode) {
    std::int64_t size = 0;
    if (const std::error_code error =
            starts_at_end(mode) ? file_size(fd, size) : std::error_code{}) {
        fail(error);
        static_cast<void>(close_file(fd));
        return false;
    }
    forget_read_cursor();
    fd_ = fd;
    mode_ = mode;
    failed_ = false;
    at_end_ = false;
    last_error_.clear();
    unreported_write_error_.clear();
    position_ = starts_at_end(mode) ? size : 0;
    read_buffer_length_ = 0;
    read_buffer_offset_ = 0;
    write_buffer_.clear();
    write_buffer_offset_ = position_;
    return true;
}

// The buffer starts exactly at position_. Near the end of the file it comes back shorter than
// kBufferSize, and after an error its length is zero, so no stale bytes can be taken for records.
bool StockFile::fill_read_buffer() {
    read_buffer_.resize(kBufferSize);
    read_buffer_offset_ = position_;
    read_buffer_length_ = 0;
    if (const std::error_code error =
            read_at(fd_, read_buffer_, read_buffer_offset_, read_buffer_length_)) {
        read_buffer_length_ = 0;
        fail(error);
        return false;
    }
    return true;
}

// On success at least one whole record lies at the read cursor and position_ has not moved: the
// caller advances it as it takes records. Reaching the end sets failed_ as well as at_end_.
bool StockFile::buffer_next_record() {
    forget_read_cursor();
    if (!is_open() || failed_) {
        failed_ = true;
        return false;
    }
    if (mode_ == OpenMode::write_at_end) {
        fail(std::make_error_code(std::errc::bad_file_descriptor));
        return false;
    }
    // Reads must see this handle's own writes.
    if (const std::error_code error = write_out()) {
        // The caller only sees a failed read, so the write's error is kept for the next write(),
        // flush() or close() to return.
        unreported_write_error_ = error;
        return false;
    }
    const std::int64_t buffer_end =
        read_buffer_offset_ + static_cast<std::int64_t>(read_buffer_length_);
    // The whole record must be in the buffer. With ten records buffered from offset 0, a position
    // at the tenth is served from memory, while one at the eleventh refills.
    const bool buffered = position_ >= read_buffer_offset_ &&
                          position_ + static_cast<std::int64_t>(kBookSize) <= buffer_end;
    if (!buffered && !fill_read_buffer()) {
        return false;
    }
    const std::size_t start = static_cast<std::size_t>(position_ - read_buffer_offset_);
    const std::size_t left = read_buffer_length_ - start;
    if (left < kBookSize) {
        // A short fragment is never a record: it is taken, and the read fails at the end.
        position_ += static_cast<std::int64_t>(left);
        at_end_ = true;
        failed_ = true;
        return false;
    }
    read_cursor_ = read_buffer_.data() + start;
    // The limit may fall inside a record, so readers of several records at once round down to
    // whole ones.
    read_limit_ = read_buffer_.data() + read_buffer_length_;
    return true;
}

bool StockFile::read_unbuffered(book& record) {
    return buffer_next_record() && read(record);
}

// Skipped records still advance position_, so it stands at the matching record when read() takes
// it. With nothing buffered, the first pass searches an empty range and goes on to refill.
bool StockFile::read_matching(const TitleMatch& title, book& record) {
    while (true) {
        // If two and a half records are buffered, only two are searched; the refill then starts at
        // the half one and reads it whole.
        const auto whole = static_cast<std::size_t>(read_limit_ - read_cursor_) / kBookSize;
        const std::uint8_t* records_end = read_cursor_ + whole * kBookSize;
        const std::uint8_t* found = title.find(read_cursor_, records_end);
        position_ += found - read_cursor_;
        read_cursor_ = found;
        if (found != records_end) {
            return read(record);
        }
        if (!buffer_next_record()) {
            return false;
        }
    }
}

// The span points into the read buffer, so it holds only until a later read refills it or close()
// releases it. An empty span means the end or a failure.
std::span<const std::uint8_t> StockFile::read_stored() {
    if (read_limit_ - read_cursor_ < static_cast<std::ptrdiff_t>(kBookSize) &&
        !buffer_next_record()) {
        return {};
    }
    const std::size_t whole =
        static_cast<std::size_t>(read_limit_ - read_cursor_) / kBookSize * kBookSize;
    const std::span<const std::uint8_t> records(read_cursor_, whole);
    read_cursor_ += whole;
    position_ += static_cast<std::int64_t>(whole);
    return records;
}

// The order of the checks decides which reason the caller gets. A kept write error is handed out
// once; failed_ stays set, so later writes are still refused with last_error_.
std::error_code StockFile::write_refusal() {
    if (!is_open() && last_error_) {
        // The open failed: its reason ("Is a directory", "Permission denied") is the one
        // the user needs, not the missing descriptor's.
        failed_ = true;
        return last_error_;
    }
    if (!is_open() || !writable()) {
        fail(std::make_error_code(std::errc::bad_file_descriptor));
        return last_error_;
    }
    if (unreported_write_error_) {
        return std::exchange(unreported_write_error_, {});
    }
    if (failed_) {
        // A read that ran into the end sets failed_ without giving a reason, so a write after it
        // gets io_error.
        return last_error_ ? last_error_ : std::make_error_code(std::errc::io_error);
    }
    return {};
}

// Success may mean only that the record is in memory. An error returned here can belong to earlier
// records.
std::error_code StockFile::write(const book& record) {
    if (const std::error_code refusal = write_refusal()) {
        return refusal;
    }
    const bool appending = mode_ == OpenMode::read_write_append;
    const std::int64_t buffer_end =
        write_buffer_offset_ + static_cast<std::int64_t>(write_buffer_.size());
    // The buffer must stay one unbroken run of the file, so a moved position sends it out first.
    // When appending, the position does not matter.
    if (!write_buffer_.empty() &&
        ((!appending && position_ != buffer_end) || write_buffer_.size() >= kBufferSize)) {
        if (const std::error_code error = write_out()) {
            return error;
        }
    }
    if (write_buffer_.empty()) {
        // Appended bytes go to the end of the file wherever position_ stands, so the buffer's
        // offset comes from the current size.
        if (const std::error_code error =
                appending ? file_size(fd_, write_buffer_offset_) : std::error_code{}) {
            fail(error);
            return last_error_;
        }
        if (!appending) {
            write_buffer_offset_ = position_;
        }
        // The size check runs before a record is added, so the buffer can pass kBufferSize by less
        // than one record; the extra room avoids a reallocation.
        write_buffer_.reserve(kBufferSize + kBookSize);
    }
    forget_read_cursor();
    const BookBytes bytes = to_bytes(record);
    write_buffer_.insert(write_buffer_.end(), bytes.begin(), bytes.end());
    position_ = write_buffer_offset_ + static_cast<std::int64_t>(write_buffer_.size());
    return {};
}

// Writes straight from the caller's memory, past the write buffer, so records already buffered go
// out first to keep their order. Each run must be a whole number of records.
std::error_code StockFile::write_stored(std::span<const std::span<const std::uint8_t>> runs) {
    if (const std::error_code refusal = write_refusal()) {
        return refusal;
    }
    if (const std::error_code error = write_out()) {
        return error;
    }
    forget_read_cursor();
    read_buffer_length_ = 0;  // the file changes under what was read before
    std::int64_t size_before = 0;
    // Taken once, before the first batch: if a later batch fails, the file is cut back to its size
    // before the whole call, not just before that batch.
    if (const std::error_code error = file_size(fd_, size_before)) {
        fail(error);
        return last_error_;
    }
    const bool appending = mode_ == OpenMode::read_write_append;
    std::int64_t offset = appending ? size_before : position_;
    // One system call for as many runs as it takes at once.
    std::array<iovec, 256> pieces;
    while (!runs.empty()) {
        // For example, 600 runs go out as 256, 256 and 88.
        const std::size_t count = std::min(runs.size(), pieces.size());
        std::int64_t bytes = 0;
        for (std::size_t i = 0; i < count; ++i) {
            assert(runs[i].size() % kBookSize == 0);
            // iovec has no pointer to const, though a write only reads through it.
            pieces[i] = {const_cast<std::uint8_t*>(runs[i].data()), runs[i].size()};
            bytes += static_cast<std::int64_t>(runs[i].size());
        }
        if (const std::error_code error =
                write_pieces(std::span(pieces.data(), count), offset, size_before)) {
            return error;
        }
        offset += bytes;
        runs = runs.subspan(count);
    }
    position_ = offset;
    write_buffer_offset_ = offset;
    return {};
}

void StockFile::start_write_back(std::int64_t offset, std::int64_t length) {
    assert(is_open() && offset >= 0 && length >= 0);
    // The qualified name picks the free function; without it the member would be looked up
    // instead.
    bookshop::start_write_back(fd_, offset, length);
}

// The buffer is emptied on failure too: its records are dropped and not tried again by a later
// flush() or close().
std::error_code StockFile::write_out() {
    if (write_buffer_.empty()) {
        return {};
    }
    // Whatever this write adds is cut back when it fails: no fragment is left behind.
    std::int64_t size_before = 0;
    if (const std::error_code error = file_size(fd_, size_before)) {
        write_buffer_.clear();
        fail(error);
        return error;
    }
    iovec whole{write_buffer_.data(), write_buffer_.size()};
    const std::error_code error =
        write_pieces(std::span(&whole, 1), write_buffer_offset_, size_before);
    write_buffer_.clear();
    if (error) {
        return error;
    }
    // The file has changed under what was read before.
    forget_read_cursor();
    read_buffer_length_ = 0;
    return {};
}

std::error_code StockFile::write_pieces(std::span<iovec> pieces, std::int64_t offset,
                                        std::int64_t size_before) {
    const bool appending = mode_ == OpenMode::read_write_append;
    if (const std::error_code error = bookshop::write_pieces(fd_, pieces, offset, appending)) {
        std::int64_t size_now = 0;
        // Only growth is undone. If appending to ten records fails after two and a half more, the
        // file returns to ten; bytes already overwritten below the old size stay as they are. The
        // write's error is reported whether or not the cut succeeds.
        if (!file_size(fd_, size_now) && size_now > size_before) {
            static_cast<void>(truncate_file(fd_, size_before));
        }
        fail(error);
        return error;
    }
    return {};
}

// Records still waiting in the write buffer are not counted.
std::error_code StockFile::size(std::int64_t& bytes) const {
    return file_size(fd_, bytes);
}

std::int64_t StockFile::tell() const {
    return position_;
}

// A failed handle cannot be revived by seeking. The offset is not checked against the file's size
// or a record boundary.
bool StockFile::seek(std::int64_t offset) {
    if (!is_open() || failed_ || offset < 0) {
        fail({});
        return false;
    }
    if (const std::error_code error = write_out()) {
        unreported_write_error_ = error;
        return false;
    }
    forget_read_cursor();
    position_ = offset;
    at_end_ = false;
    return true;
}

// Without `to_disk` the records only reach the system; with it they are also synced, after
// write_out, so that the sync covers them.
std::error_code StockFile::flush(bool to_disk) {
    if (!is_open()) {
        fail(std::make_error_code(std::errc::bad_file_descriptor));
        return last_error_;
    }
    if (unreported_write_error_) {
        return std::exchange(unreported_write_error_, {});
    }
    if (const std::error_code error = write_out()) {
        return error;
    }
    if (const std::error_code error = to_disk ? sync_file(fd_) : std::error_code{}) {
        fail(error);
        return error;
    }
    return {};
}

std::error_code StockFile::close() {
    if (!is_open()) {
        failed_ = true;
        return {};
    }
    // The first failure wins: the kept write error, then this last write, then the close itself.
    std::error_code error = std::exchange(unreported_write_error_, {});
    const std::error_code written = write_out();
    if (!error) {
        error = written;
    }
    // The descriptor is closed even when the write failed, so it does not leak.
    if (const std::error_code closed = close_file(fd_); closed && !error) {
        error = closed;
    }
    forget_read_cursor();
    read_buffer_length_ = 0;
    read_buffer_.clear();
    read_buffer_.shrink_to_fit();
    write_buffer_.clear();
    write_buffer_.shrink_to_fit();
    if (error) {
        // Recorded after closing, so that a later write() on the closed handle returns this
        // reason.
        fail(error);
    }
    return error;
}

}  // namespace bookshop
