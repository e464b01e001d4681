// The stock file's lock: open, lock, then check that the name still names the locked file.
#include "records/stock_lock.h"

#include <fcntl.h>

#include <algorithm>
#include <cassert>
#include <string>
#include <system_error>
#include <utility>

#include "records/file_system.h"
#include "records/paths.h"
#include "records/safe_write.h"
#include "records/stock_errors.h"
#include "records/stock_journal.h"
#include "records/stock_lock_wait.h"

namespace bookshop {

namespace {

// Opens the stock, creating it when absent and `create` (through a symbolic link, its
// target, which is opened without following links: see follow_links): `created` says
// whether this open made it. O_NONBLOCK only keeps the open itself from waiting on a FIFO.
[[nodiscard]] std::error_code open_stock(const std::string& path, bool create, int& fd,
                                         bool& created, std::string& target) {
    created = false;
    if (const StockError failure = follow_links(path, target)) {
        return failure.error;
    }
    constexpr int kFlags = O_RDWR | O_NONBLOCK | O_NOFOLLOW;
    return create ? open_or_create(target, kFlags, fd, created) : open_file(target, kFlags, 0, fd);
}

// Removes the empty stock `target`, open as `fd`, that this change made: only while it is
// still empty and the name still names it (one that holds anything, or another file under
// the name, is another's to judge). LeftBehind::empty_stock where it stays.
LeftBehind remove_made_stock(int fd, const std::string& target) {
    struct stat made{};
    if (file_status(fd, made)) {
        return LeftBehind::empty_stock;
    }
    struct stat named{};
    const std::error_code look = name_status(target, named);
    if (look && look != std::errc::no_such_file_or_directory) {
        return LeftBehind::empty_stock;
    }
    if (look || made.st_size != 0 || !same_file(named, made)) {
        return LeftBehind::nothing;
    }
    return remove_file(target) ? LeftBehind::empty_stock : LeftBehind::nothing;
}

}  // namespace

std::error_code StockLock::lock_named(const std::string& path, WhenAbsent when_absent,
                                      StockLockWait& wait) {
    int fd = -1;
    bool created = false;
    std::string target;
    if (const std::error_code error =
            open_stock(path, when_absent == WhenAbsent::create, fd, created, target)) {
        left_empty_stock_ = created;
        return error;
    }
    const auto give_up = [&](std::error_code error) {
        // A stock made for this change, which fails, is gone again, or said to be left.
        left_empty_stock_ = created && remove_made_stock(fd, target) == LeftBehind::empty_stock;
        static_cast<void>(close_file(fd));
        return error;
    };
    struct stat locked{};
    if (const std::error_code refusal = refuse_unless_regular(fd)) {
        return give_up(refusal);
    }
    bool holds_flock = false;
    if (const std::error_code error = wait.take_both(fd, holds_flock)) {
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
    holds_flock_ = holds_flock;
    status_ = locked;
    target_ = std::move(target);
    return {};
}

StockError StockLock::settle() {
    if (const std::error_code error = list_folder(folder_of(target_), names_)) {
        return {StockStep::looking_for_leftovers, error};
    }
    if (StockError failure = settle_journals(*this, names_, settled_)) {
        return failure;
    }
    const bool put_back = std::any_of(settled_.begin(), settled_.end(), [](const auto& journal) {
        return journal.state == JournalState::half_written;
    });
    // A record put back may have cut the stock back to what it was.
    if (const std::error_code error = put_back ? file_status(fd_, status_) : std::error_code{}) {
        return {StockStep::opening_stock, error};
    }
    return {};
}

StockError StockLock::acquire(const std::string& path, WhenAbsent when_absent,
                              const LockWaitNotice& notice) {
    assert(!held() && "one lock per change");
    if (const std::error_code error = lock_and_load_stock()) {
        return {StockStep::opening_stock, error};
    }
    StockLockWait wait(notice);
    while (!held()) {
        if (const std::error_code error = lock_named(path, when_absent, wait)) {
            static_cast<void>(save_stock_and_unlock());
            return {StockStep::opening_stock, error, 0,
                    left_empty_stock_ ? LeftBehind::empty_stock : LeftBehind::nothing};
        }
    }
    wait.over();
    path_ = path;
    if (bool local = false;
        notice.locks_stay_local && !locks_stay_on_this_machine(fd_, local) && local) {
        notice.locks_stay_local();
    }
    if (StockError failure = settle()) {
        failure.left = remove_if_created();
        static_cast<void>(release());
        return failure;
    }
    return {};
}

LeftBehind StockLock::remove_if_created() const {
    return created_ ? remove_made_stock(fd_, target_) : LeftBehind::nothing;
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
    if (fd_ < 0 || unlock_whole_file(fd_) || (holds_flock_ && unflock_whole_file(fd_))) {
        return release();
    }
    created_ = false;
    left_open = std::exchange(fd_, -1);
    return save_stock_and_unlock();
}

std::error_code stock_locks_stay_local(const std::string& stock_path, bool& local) {
    local = false;
    std::string target;
    if (const StockError failure = follow_links(stock_path, target)) {
        return failure.error;
    }
    int fd = -1;
    if (const std::error_code error = open_file(folder_of(target), O_RDONLY | O_DIRECTORY, 0, fd)) {
        return error;
    }
    const std::error_code error = locks_stay_on_this_machine(fd, local);
    static_cast<void>(close_file(fd));
    return error;
}

int StockLock::descriptor() const {
    assert(held());
    return fd_;
}

const struct stat& StockLock::status() const {
    assert(held());
    return status_;
}

const std::string& StockLock::target_path() const {
    assert(held());
    return target_;
}

const std::vector<std::string>& StockLock::names_beside() const {
    assert(held());
    return names_;
}

const std::vector<JournalFinding>& StockLock::settled_journals() const {
    assert(held());
    return settled_;
}

}  // namespace bookshop
