// The one lock every change of the stock file takes: exclusive, for one change only.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <cstdint>

#include <functional>
#include <string>
#include <system_error>

namespace bookshop {

enum class WhenAbsent : std::uint8_t { fail, create };

// Told when a change has waited about a second for the stock's lock (`waiting`, with the
// process that holds it where the system tells it, else 0), and once that wait is over and
// the lock taken (`over`). Left empty, a change waits without a word.
struct LockWaitNotice {
    std::function<void(pid_t holder)> waiting;
    std::function<void()> over;
};

// An exclusive fcntl record lock on the whole stock file, owned by one open file
// description: closing other handles on the file (the menu cycle's, a scan's) keeps it,
// and network file systems carry it to every machine that shares the stock. Every change
// (Buy, Modify, Delete, the stock tool) holds it for that change alone, never while the
// program waits for a key, so another program waits no longer than one change takes.
//
// Where the stock lives outside its files (the browser's storage), the lock is also that
// storage's own lock (records/file_system.h): taken first, and given back only once the
// stock is saved there.
class StockLock {
  public:
    StockLock() = default;
    ~StockLock() { static_cast<void>(release()); }
    StockLock(const StockLock&) = delete;
    StockLock& operator=(const StockLock&) = delete;

    // Opens the file that `path` names (through a symbolic link, its target) for reading and
    // writing, waits for the lock, then makes sure that `path` still names the locked file:
    // when a rewrite replaced the file meanwhile, the new one is opened and locked instead.
    // Fails at once, without waiting, for a file that is not a regular file (a FIFO is never
    // opened for long enough to block) and for one this user may not write. An absent file
    // fails unless `when_absent` is `create` (0666 less the umask, as any new stock). A wait
    // of about a second is told to `notice`; the lock is taken as soon as it is free.
    [[nodiscard]] std::error_code acquire(const std::string& path, WhenAbsent when_absent,
                                          const LockWaitNotice& notice = {});
    // Gives the lock back; harmless when not held. Fails only where the stock lives outside
    // its files and could not be saved there: the change is then lost, as if never made.
    [[nodiscard]] std::error_code release();
    // The same, but the locked file stays open in `left_open` (-1 when not held, or when the
    // lock could only be given back by closing it): for a replaced stock, whose last close
    // frees its pages and blocks, so that the caller closes it where nobody waits
    // (OffPathClose).
    [[nodiscard]] std::error_code release_leaving_file_open(int& left_open);

    bool held() const { return fd_ >= 0; }
    // The locked file, open for reading and writing. Only while held.
    int descriptor() const;
    // The locked file's status as it was once the lock was granted. Only while held.
    const struct stat& status() const;
    // The name the lock was taken through, as given to acquire.
    const std::string& path() const { return path_; }
    // Whether acquire made the file: it was absent, and `when_absent` was `create`.
    bool created() const { return created_; }

  private:
    // One open and lock of what `path` names now, held once it is taken; not held when the
    // name no longer names the file locked (another program's rewrite replaced it meanwhile).
    [[nodiscard]] std::error_code lock_named(const std::string& path, WhenAbsent when_absent,
                                             const LockWaitNotice& notice);

    int fd_ = -1;
    bool created_ = false;
    struct stat status_{};
    std::string path_;
};

}  // namespace bookshop
