// The stock file's lock: open, lock, then check that the name still names the locked file.
#include "records/stock_lock.h"

#include <fcntl.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "records/file_system.h"
#include "records/paths.h"
#include "records/safe_write.h"
#include "records/stock_errors.h"

namespace bookshop {

namespace {

// The longest pause between two looks at a lock in the first second of a wait: how much
// later than at once a change may go on when the lock is freed in that second.
constexpr std::chrono::milliseconds kLongestPause(16);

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
    return create ? open_or_create(target, kFlags, fd, created) : open_file(target, kFlags, 0, fd);
}

// Takes the write lock on `fd`, waiting while another holds it. Once it has waited about a
// second, says so through `notice` (where someone is told) and waits on in the kernel, so
// that the lock is taken the moment it is free; `over` follows once it is.
[[nodiscard]] std::error_code wait_for_lock(int fd, const LockWaitNotice& notice) {
    if (!notice.waiting) {
        return lock_whole_file(fd);
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point told_at = Clock::now() + std::chrono::seconds(1);
    for (auto pause = std::chrono::milliseconds(1);; pause = std::min(pause * 2, kLongestPause)) {
        bool taken = false;
        if (const std::error_code error = try_lock_whole_file(fd, false, taken)) {
            return error;
        }
        if (taken) {
            return {};
        }
        if (Clock::now() >= told_at) {
            break;
        }
        std::this_thread::sleep_for(pause);
    }
    pid_t holder = 0;
    static_cast<void>(lock_holder(fd, holder));  // only to name it: not knowing is no failure
    notice.waiting(holder);
    const std::error_code error = lock_whole_file(fd);
    if (!error && notice.over) {
        notice.over();
    }
    return error;
}

}  // namespace

std::error_code StockLock::lock_named(const std::string& path, WhenAbsent when_absent,
                                      const LockWaitNotice& notice) {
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
    struct stat locked{};
    if (const std::error_code refusal = refuse_unless_regular(fd)) {
        return give_up(refusal);
    }
    if (const std::error_code error = wait_for_lock(fd, notice)) {
        return give_up(error);
    }
    if (const std::error_code error = file_status(fd, locked)) {
        return give_up(error);
    }
    struct stat named{};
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

std::error_code StockLock::acquire(const std::string& path, WhenAbsent when_absent,
                                   const LockWaitNotice& notice) {
    assert(!held() && "one lock per change");
    if (const std::error_code error = lock_and_load_stock()) {
        return error;
    }
    while (!held()) {
        if (const std::error_code error = lock_named(path, when_absent, notice)) {
            static_cast<void>(save_stock_and_unlock());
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
    return save_stock_and_unlock();
}

std::error_code StockLock::release_leaving_file_open(int& left_open) {
    left_open = -1;
    if (fd_ < 0 || unlock_whole_file(fd_)) {
        return release();
    }
    created_ = false;
    left_open = std::exchange(fd_, -1);
    return save_stock_and_unlock();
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
