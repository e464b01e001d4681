// The one lock every change of the stock file takes: exclusive, for one change only.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <cstdint>

#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "records/stock_errors.h"
#include "records/stock_journal.h"

namespace bookshop {

class StockLockWait;

enum class WhenAbsent : std::uint8_t { fail, create };

// Told when a change has waited about a second for the stock's lock (`waiting`, with the
// process that holds it where the system tells it, else 0), and once that wait is over and
// the lock taken (`over`). Left empty, a change waits without a word. Where given,
// `locks_stay_local` is told once the lock is taken on a file system whose locks stay on
// this machine (stock_locks_stay_local).
struct LockWaitNotice {
    std::function<void(pid_t holder)> waiting;
    std::function<void()> over;
    std::function<void()> locks_stay_local = {};
};

// An exclusive fcntl record lock on the whole stock file, owned by one open file
// description: closing other handles on the file (the menu cycle's, a scan's) keeps it,
// and network file systems carry it to every machine that shares the stock (NFS; SMB with
// byte-range locks; not FUSE file systems such as sshfs, whose locks stay on this machine:
// stock_locks_stay_local). With it, the BSD lock (flock) that other programs take, a backup
// script's flock(1) among them, so that this lock waits for theirs and theirs for this one
// (records/stock_lock_wait.h). Every change (Buy, Modify, Delete, the stock tool) holds it
// for that change alone, never while the program waits for a key, so another program waits
// no longer than one change takes.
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
    // of about a second is told to `notice`; the lock is taken as soon as it is free. A
    // failure to open or lock is StockStep::opening_stock.
    //
    // Then, before anything reads the stock, the names in its folder are looked at once: a
    // record that a change cut short left half written is put back from its journal
    // (settle_journals, records/stock_journal.h). When that fails the lock is given back and
    // the failure returned: no change goes on over a record that may be torn.
    [[nodiscard]] StockError acquire(const std::string& path, WhenAbsent when_absent,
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
    // The locked file's own path, at the end of any symbolic links: where the files a change
    // keeps beside the stock go. Only while held.
    const std::string& target_path() const;
    // The names in the target's folder, as they were once the lock was taken. Only while held.
    const std::vector<std::string>& names_beside() const;
    // The journals of earlier changes that acquire found beside the stock, and so what it
    // did with each (settle_journals, records/stock_journal.h). Only while held.
    const std::vector<JournalFinding>& settled_journals() const;
    // Whether acquire made the file: it was absent, and `when_absent` was `create`.
    bool created() const { return created_; }
    // A change that failed creates no stock: the empty file acquire made goes again (still
    // under the lock, so a program waiting for it finds the name gone and starts over).
    // LeftBehind::empty_stock when it made one that cannot be removed, else nothing.
    [[nodiscard]] LeftBehind remove_if_created() const;

  private:
    // One open and lock of what `path` names now, held once it is taken; not held when the
    // name no longer names the file locked (another program's rewrite replaced it meanwhile).
    [[nodiscard]] std::error_code lock_named(const std::string& path, WhenAbsent when_absent,
                                             StockLockWait& wait);
    // Once held: the folder's names, and what an earlier change left half written put back.
    [[nodiscard]] StockError settle();

    int fd_ = -1;
    bool created_ = false;
    bool holds_flock_ = false;
    bool left_empty_stock_ = false;  // an open that made the stock and could not remove it
    struct stat status_{};
    std::string path_;
    std::string target_;
    std::vector<std::string> names_;
    std::vector<JournalFinding> settled_;
};

// Whether the locks on the stock at `stock_path` (through symbolic links, its file's folder)
// stay on this machine (records/file_system.h, locks_stay_on_this_machine): tills on this
// machine still take turns, but one on another machine that shares the folder does not see
// them. For a warning, once: a program goes on all the same.
[[nodiscard]] std::error_code stock_locks_stay_local(const std::string& stock_path, bool& local);

}  // namespace bookshop
