// Buffered record access to the stock file over POSIX file descriptors.
#include "records/stock_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "records/stock_errors.h"

namespace bookshop {

namespace {

int open_flags(OpenMode mode) {
    switch (mode) {
        case OpenMode::read_write_append:
            return O_RDWR | O_CREAT | O_APPEND;
        case OpenMode::read_only:
        case OpenMode::read_only_at_end:
            return O_RDONLY;
        case OpenMode::write_at_end:
            return O_WRONLY | O_CREAT;
    }
    return O_RDONLY;
}

bool starts_at_end(OpenMode mode) {
    return mode != OpenMode::read_only;
}

[[nodiscard]] bool file_size(int fd, std::int64_t& size) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return false;
    }
    size = status.st_size;
    return true;
}

}  // namespace

std::error_code refuse_unless_regular(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return errno_code();
    }
    if (!S_ISREG(status.st_mode)) {
        return StockErrc::not_a_regular_file;
    }
    // Reads and writes of a regular file never wait: the flag has done its work.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return errno_code();
    }
    return {};
}

StockFile::~StockFile() {
    if (is_open()) {
        (void)close();
    }
}

void StockFile::fail(std::error_code error) {
    forget_read_cursor();
    failed_ = true;
    if (error) {
        last_error_ = error;
    }
}

bool StockFile::open(const std::string& path, OpenMode mode) {
    if (is_open()) {
        fail(std::make_error_code(std::errc::device_or_resource_busy));
        return false;
    }
    // O_NONBLOCK keeps the open itself from waiting on a FIFO, which is then refused.
    const int fd = ::open(path.c_str(), open_flags(mode) | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        fail(errno_code());
        return false;
    }
    if (const std::error_code refusal = refuse_unless_regular(fd)) {
        fail(refusal);
        ::close(fd);
        return false;
    }
    return open_descriptor(fd, mode);
}

bool StockFile::adopt(int fd, OpenMode mode) {
    if (is_open()) {
        fail(std::make_error_code(std::errc::device_or_resource_busy));
        ::close(fd);
        return false;
    }
    return open_descriptor(fd, mode);
}

bool StockFile::open_descriptor(int fd, OpenMode mode) {
    std::int64_t size = 0;
    if (starts_at_end(mode) && !file_size(fd, size)) {
        fail(errno_code());
        ::close(fd);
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

bool StockFile::fill_read_buffer() {
    read_buffer_.resize(kBufferSize);
    read_buffer_offset_ = position_;
    read_buffer_length_ = 0;
    while (read_buffer_length_ < kBufferSize) {
        const ssize_t got = ::pread(fd_, read_buffer_.data() + read_buffer_length_,
                                    kBufferSize - read_buffer_length_,
                                    static_cast<off_t>(read_buffer_offset_ + read_buffer_length_));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            read_buffer_length_ = 0;
            fail(errno_code());
            return false;
        }
        if (got == 0) {
            break;
        }
        read_buffer_length_ += static_cast<std::size_t>(got);
    }
    return true;
}

bool StockFile::read_unbuffered(book& record) {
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
        unreported_write_error_ = error;
        return false;
    }
    const std::int64_t buffer_end =
        read_buffer_offset_ + static_cast<std::int64_t>(read_buffer_length_);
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
    read_limit_ = read_buffer_.data() + read_buffer_length_;
    return read(record);
}

std::error_code StockFile::write(const book& record) {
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
        return last_error_ ? last_error_ : std::make_error_code(std::errc::io_error);
    }
    const bool appending = mode_ == OpenMode::read_write_append;
    const std::int64_t buffer_end =
        write_buffer_offset_ + static_cast<std::int64_t>(write_buffer_.size());
    if (!write_buffer_.empty() &&
        ((!appending && position_ != buffer_end) || write_buffer_.size() >= kBufferSize)) {
        if (const std::error_code error = write_out()) {
            return error;
        }
    }
    if (write_buffer_.empty()) {
        if (appending && !file_size(fd_, write_buffer_offset_)) {
            fail(errno_code());
            return last_error_;
        }
        if (!appending) {
            write_buffer_offset_ = position_;
        }
        write_buffer_.reserve(kBufferSize + kBookSize);
    }
    forget_read_cursor();
    const BookBytes bytes = to_bytes(record);
    write_buffer_.insert(write_buffer_.end(), bytes.begin(), bytes.end());
    position_ = write_buffer_offset_ + static_cast<std::int64_t>(write_buffer_.size());
    return {};
}

std::error_code StockFile::write_out() {
    if (write_buffer_.empty()) {
        return {};
    }
    // Whatever this write adds is cut back when it fails: no fragment is left behind.
    std::int64_t size_before = 0;
    if (!file_size(fd_, size_before)) {
        const std::error_code error = errno_code();
        write_buffer_.clear();
        fail(error);
        return error;
    }
    const bool appending = mode_ == OpenMode::read_write_append;
    std::size_t written = 0;
    while (written < write_buffer_.size()) {
        const std::size_t count = write_buffer_.size() - written;
        const ssize_t put = appending
                                ? ::write(fd_, write_buffer_.data() + written, count)
                                : ::pwrite(fd_, write_buffer_.data() + written, count,
                                           static_cast<off_t>(write_buffer_offset_ + written));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            const std::error_code error =
                put < 0 ? errno_code() : std::make_error_code(std::errc::no_space_on_device);
            std::int64_t size_now = 0;
            if (file_size(fd_, size_now) && size_now > size_before) {
                (void)::ftruncate(fd_, static_cast<off_t>(size_before));
            }
            write_buffer_.clear();
            fail(error);
            return error;
        }
        written += static_cast<std::size_t>(put);
    }
    write_buffer_.clear();
    // The file has changed under what was read before.
    forget_read_cursor();
    read_buffer_length_ = 0;
    return {};
}

std::int64_t StockFile::tell() const {
    return position_;
}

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
    if (to_disk && ::fsync(fd_) != 0) {
        const std::error_code error = errno_code();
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
    std::error_code error = std::exchange(unreported_write_error_, {});
    const std::error_code written = write_out();
    if (!error) {
        error = written;
    }
    if (::close(fd_) != 0 && !error) {
        error = errno_code();
    }
    fd_ = -1;
    forget_read_cursor();
    read_buffer_length_ = 0;
    read_buffer_.clear();
    read_buffer_.shrink_to_fit();
    write_buffer_.clear();
    write_buffer_.shrink_to_fit();
    if (error) {
        fail(error);
    }
    return error;
}

std::error_code errno_code() {
    return {errno, std::generic_category()};
}

std::string path_in(const std::string& directory, const std::string& name) {
    if (directory.empty() || directory == ".") {
        return name;
    }
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

std::error_code remove_file(const std::string& path) {
    if (::unlink(path.c_str()) != 0) {
        return errno_code();
    }
    return {};
}

std::error_code rename_file(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        return errno_code();
    }
    return {};
}

}  // namespace bookshop
