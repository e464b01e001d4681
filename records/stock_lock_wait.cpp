// Waiting for the stock's two locks: looked at, then said and waited for in the kernel; the
// one held given back before the other is waited for.
#include "records/stock_lock_wait.h"

#include <algorithm>
#include <thread>

#include "records/file_system.h"

namespace bookshop {

namespace {

// The longest pause between two looks at a lock in the first second of a wait: how much
// later than at once a change may go on when the lock is freed in that second.
constexpr std::chrono::milliseconds kLongestPause(16);

[[nodiscard]] std::error_code try_taking(int fd, bool bsd, bool& taken) {
    return bsd ? try_flock_whole_file(fd, taken) : try_lock_whole_file(fd, false, taken);
}

}  // namespace

StockLockWait::StockLockWait(const LockWaitNotice& notice)
    : notice_(notice), tell_at_(Clock::now() + std::chrono::seconds(1)) {}

std::error_code StockLockWait::take(int fd, Kind kind) {
    const bool bsd = kind == Kind::bsd;
    if (notice_.waiting && !told_) {
        for (auto pause = std::chrono::milliseconds(1);;
             pause = std::min(pause * 2, kLongestPause)) {
            bool taken = false;
            if (const std::error_code error = try_taking(fd, bsd, taken)) {
                return error;
            }
            if (taken) {
                return {};
            }
            if (Clock::now() >= tell_at_) {
                break;
            }
            std::this_thread::sleep_for(pause);
        }
        pid_t holder = 0;
        // Only to name it: not knowing is no failure.
        static_cast<void>(bsd ? flock_holder(fd, holder) : lock_holder(fd, holder));
        notice_.waiting(holder);
        told_ = true;
    }
    return bsd ? flock_whole_file(fd) : lock_whole_file(fd);
}

std::error_code StockLockWait::take_both(int fd, bool& holds_flock) {
    holds_flock = false;
    for (;;) {
        if (const std::error_code error = take(fd, Kind::record)) {
            return error;
        }
        bool taken = false;
        if (const std::error_code error = try_flock_whole_file(fd, taken)) {
            return error;
        }
        if (taken) {
            holds_flock = true;
            return {};
        }
        // Another program holds the BSD lock, or this one's own record lock keeps it out.
        if (const std::error_code error = unlock_whole_file(fd)) {
            return error;
        }
        if (const std::error_code error = try_flock_whole_file(fd, taken)) {
            return error;
        }
        if (taken) {
            // Kept out by this record lock alone: on this file system the two are one.
            if (const std::error_code error = unflock_whole_file(fd)) {
                return error;
            }
            return take(fd, Kind::record);
        }
        if (const std::error_code error = take(fd, Kind::bsd)) {
            return error;
        }
        if (const std::error_code error = try_lock_whole_file(fd, false, taken)) {
            return error;
        }
        if (taken) {
            holds_flock = true;
            return {};
        }
        // Another change took the record lock meanwhile: it goes first.
        if (const std::error_code error = unflock_whole_file(fd)) {
            return error;
        }
    }
}

void StockLockWait::over() const {
    if (told_ && notice_.over) {
        notice_.over();
    }
}

}  // namespace bookshop
