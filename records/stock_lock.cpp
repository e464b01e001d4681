// The stock file's lock: open, lock, then check that the name still names the locked file.
#include "records/stock_lock.h"

#include <fcntl.h>

#include <cassert>
#include <utility>

#include "records/file_system.h"
#include "records/safe_write.h"

namespace bookshop {

namespace {

// Opens the stock, creating it when absent and `create` (through a symbolic link, its
// target, which is opened without following links: see follow_links): `created` says
// whether this open made it. O_NONBLOCK only keeps the open itself from waiting on a FIFO.
[[nodiscard]] std::error_code open_stock(const std::string& path, bool create, int& fd,
                                         bool& created) {
    created = false;
    std::string target;
    if (const StockError failure = follow_links(path, target)) {
        return failure.error;
    }
    constexpr int kFlags = O_RDWR | O_NONBLOCK | O_NOFOLLOW;
    const std::error_code error = open_file(target, kFlags, 0, fd);
    if (!create || error != std::errc::no_such_file_or_directory) {
        return error;
    }
    const std::error_code made = open_file(target, kFlags | O_CREAT | O_EXCL, 0666, fd);
    created = !made;
    // Another program made it in the meantime: that one is the stock.
    return made == std::errc::file_exists ? open_file(target, kFlags, 0, fd) : made;
}

}  // namespace

std::error_code StockLock::lock_named(const std::string& path, WhenAbsent when_absent) {
    int fd = -1;
    bool created = false;
    if (const std::error_code error =
            open_stock(path, when_absent == WhenAbsent::create, fd, created)) {
        return error;
    }
    const auto give_up = [&fd](std::error_code error) {
        static_cast<void>(close_file(fd));
        return error;
    };
    struct stat locked {};
    if (const std::error_code refusal = refuse_unless_regular(fd)) {
        return give_up(refusal);
    }
    if (const std::error_code error = lock_whole_file(fd)) {
        return give_up(error);
    }
    if (const std::error_code error = file_status(fd, locked)) {
        return give_up(error);
    }
    struct stat named {};
    const std::error_code look = followed_status(path, named);
    if (look && look != std::errc::no_such_file_or_directory) {
        return give_up(look);
    }
    if (look || !same_file(named, locked)) {
        // Another program's rewrite replaced the file while this one waited: its lock on
        // the old file guards nothing now, so the file the name names now is locked instead.
        static_cast<void>(close_file(fd));
        return {};
    }
    fd_ = fd;
    created_ = created;
    status_ = locked;
    return {};
}

std::error_code StockLock::acquire(const std::string& path, WhenAbsent when_absent) {
    assert(!held() && "one lock per change");
    if (const std::error_code error = lock_kept_stock()) {
        return error;
    }
    while (!held()) {
        if (const std::error_code error = lock_named(path, when_absent)) {
            static_cast<void>(keep_stock_and_unlock());
            return error;
        }
    }
    path_ = path;
    return {};
}

std::error_code StockLock::release() {
    created_ = false;
    if (fd_ < 0) {
        return {};
    }
    // Closing the last descriptor of the open file description drops its lock.
    static_cast<void>(close_file(fd_));
    return keep_stock_and_unlock();
}

std::error_code StockLock::release_keeping_file(int& kept) {
    kept = -1;
    if (fd_ < 0 || unlock_whole_file(fd_)) {
        return release();
    }
    created_ = false;
    kept = std::exchange(fd_, -1);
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
