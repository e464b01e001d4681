// One change's wait for the locks on the stock file: the record lock that every change of
// these programs takes, and the BSD lock (flock) that other programs take on a file they
// read or back up.
#pragma once

#include <chrono>
#include <cstdint>
#include <system_error>

#include "records/stock_lock.h"

namespace bookshop {

// A lock another holds is looked at without waiting, a few times in the first second of the
// change's wait; then the wait is said through the notice (once for the whole change, which
// may have to lock a file that replaced the one it waited for) and the lock waited for in
// the kernel, so that it is taken the moment it is free.
class StockLockWait {
  public:
    explicit StockLockWait(const LockWaitNotice& notice);

    // Takes both locks on `fd`, never waiting for one while it holds the other: a program
    // that holds one and waits for the other can then keep this one waiting only as long as
    // it holds its lock, and this one never keeps it waiting for ever. Where the file system
    // makes the two one lock (with owners of their own, as some FUSE file systems may: the
    // BSD lock is then kept out by this one's own record lock, and taken at once without
    // it), the record lock alone is kept, which keeps both kinds out there; `holds_flock`
    // says whether the BSD lock is held too.
    [[nodiscard]] std::error_code take_both(int fd, bool& holds_flock);
    // Once the locks are taken and kept: says that the wait is over, where it was said.
    void over() const;

  private:
    enum class Kind : std::uint8_t { record, bsd };
    [[nodiscard]] std::error_code take(int fd, Kind kind);

    using Clock = std::chrono::steady_clock;
    const LockWaitNotice& notice_;
    Clock::time_point tell_at_;
    bool told_ = false;
};

}  // namespace bookshop
