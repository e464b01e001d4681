// The stock file's lock: open, lock, then check that the name still names the locked file.
#include "records/stock_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>

#include "records/file_calls.h"
#include "records/stock_file.h"

namespace bookshop {

namespace {

bool same_file(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

}  // namespace

std::error_code StockLock::acquire(const std::string& path, WhenAbsent when_absent) {
    assert(!held() && "one lock per change");
    if (const std::error_code error = lock_kept_stock()) {
        return error;
    }
    const std::error_code locked = lock_named_file(path, when_absent);
    if (locked) {
        static_cast<void>(keep_stock_and_unlock());
    }
    return locked;
}

std::error_code StockLock::lock_named_file(const std::string& path, WhenAbsent when_absent) {
    // O_NONBLOCK only keeps the open itself from waiting on a FIFO; it is cleared at once.
    const int flags =
        O_RDWR | O_NONBLOCK | O_CLOEXEC | (when_absent == WhenAbsent::create ? O_CREAT : 0);
    while (true) {
        const int fd = ::open(path.c_str(), flags, 0666);
        if (fd < 0) {
            return errno_code();
        }
        const auto give_up = [fd](std::error_code error) {
            ::close(fd);
            return error;
        };
        if (const std::error_code refusal = refuse_unless_regular(fd)) {
            return give_up(refusal);
        }
        struct stat locked {};
        if (::fstat(fd, &locked) != 0) {
            return give_up(errno_code());
        }
        if (const std::error_code error = lock_whole_file(fd)) {
            return give_up(error);
        }
        struct stat named {};
        const bool named_found = ::stat(path.c_str(), &named) == 0;
        if (!named_found && errno != ENOENT) {
            return give_up(errno_code());
        }
        if (named_found && same_file(named, locked)) {
            // The size may have changed while this program waited: the status is taken now.
            if (::fstat(fd, &status_) != 0) {
                return give_up(errno_code());
            }
            fd_ = fd;
            path_ = path;
            return {};
        }
        // Another program's rewrite replaced the file while this one waited: its lock on
        // the old file guards nothing now, so the file the name names now is locked instead.
        ::close(fd);
    }
}

std::error_code StockLock::release() {
    if (fd_ < 0) {
        return {};
    }
    // Closing the last descriptor of the open file description drops its lock.
    ::close(fd_);
    fd_ = -1;
    return keep_stock_and_unlock();
}

int StockLock::descriptor() const {
    assert(held());
    return fd_;
}

const struct stat& StockLock::status() const {
    assert(held());
    return status_;
}

}  // namespace bookshop
