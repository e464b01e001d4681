// The stock lock: exclusive across programs, with the BSD lock other programs take, kept
// while other handles close, re-taken when a rewrite replaced the file, refused at once for
// what is not a stock file; never waiting for one lock while holding the other.
#include "records/stock_lock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "records/book.h"
#include "records/stock_errors.h"
#include "records/stock_file.h"
#include "tests/records/child_process.h"
#include "tests/support/file_call_seam.h"
#include "tests/support/program_run.h"
#include "tests/support/stock_bytes.h"
#include "tests/support/trace_reading.h"

namespace bookshop::testing {
namespace {

// True when another open file description could not take the BSD lock on `path` now.
bool flocked_by_someone(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return !taken;
}

// True when another open file description could not lock `path` now.
bool locked_by_someone(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    struct flock probe{};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    EXPECT_EQ(::fcntl(fd, F_OFD_GETLK, &probe), 0);
    ::close(fd);
    return probe.l_type != F_UNLCK;
}

ino_t inode_of(const std::filesystem::path& path) {
    struct stat status{};
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    return status.st_ino;
}

// A child that takes the lock on `path` and then writes its locked inode to a pipe. A
// forked child shares the parent's open files, so it first closes its copy of the
// parent's lock (a program started separately never has one).
class WaitingLocker {
  public:
    WaitingLocker(const std::filesystem::path& path, const StockLock& parents) {
        int ends[2];
        EXPECT_EQ(::pipe(ends), 0);
        child_ = ::fork();
        // The child leaves through _exit on each path, so it does not destroy the objects it
        // inherited, such as the test's scratch folder, or run the rest of the tests.
        if (child_ == 0) {
            ::close(ends[0]);
            ::close(parents.descriptor());
            StockLock lock;
            // A child that fails here exits without writing, which the parent sees as an empty
            // pipe when it reads the inode.
            if (lock.acquire(path, WhenAbsent::fail)) {
                ::_exit(1);
            }
            const ino_t locked = lock.status().st_ino;
            ::_exit(::write(ends[1], &locked, sizeof locked) == sizeof locked ? 0 : 2);
        }
        ::close(ends[1]);
        // The parent has closed its copy of the write end, so the pipe ends when the child does,
        // and a read cannot hang on a child that died.
        report_ = ends[0];
    }
    ~WaitingLocker() {
        ::close(report_);
        // The exit status is dropped, because a child that failed already shows in locked_inode().
        static_cast<void>(wait_for(child_));
    }
    // A copy would close the same descriptor and wait for the same child a second time.
    WaitingLocker(const WaitingLocker&) = delete;
    WaitingLocker& operator=(const WaitingLocker&) = delete;

    // poll gives 0 when the time runs out. It also gives 1 when the child has gone without a word,
    // so true means "reported or ended", and locked_inode() has to settle which.
    bool reported_within(int milliseconds) {
        pollfd wait{report_, POLLIN, 0};
        return ::poll(&wait, 1, milliseconds) == 1;
    }
    ino_t locked_inode() {
        ino_t locked = 0;
        EXPECT_EQ(::read(report_, &locked, sizeof locked), static_cast<ssize_t>(sizeof locked));
        return locked;
    }

  private:
    pid_t child_ = -1;
    int report_ = -1;
};

class StockLockTest : public ::testing::Test {
  protected:
    std::filesystem::path stock() const { return dir / kStockFileName; }
    ScratchDir dir;
};

TEST_F(StockLockTest, ASecondProgramWaitsUntilTheFirstReleases) {
    write_bytes(stock(), numbered_stock(2));
    StockLock first;
    ASSERT_FALSE(first.acquire(stock(), WhenAbsent::fail));
    EXPECT_TRUE(locked_by_someone(stock()));
    WaitingLocker second(stock(), first);
    // The child can be blocked at this point or not yet started, so silence alone proves little.
    // The report after the release shows that it was really trying.
    EXPECT_FALSE(second.reported_within(100)) << "both held the lock at once";
    ASSERT_FALSE(first.release());
    // The five seconds are an upper bound: poll returns as soon as the child reports.
    EXPECT_TRUE(second.reported_within(5000));
    EXPECT_EQ(second.locked_inode(), inode_of(stock()));
}

// What a backup script's flock(1) takes is held too, and given back with the lock.
TEST_F(StockLockTest, TheBsdLockIsHeldWithIt) {
    write_bytes(stock(), numbered_stock(2));
    StockLock lock;
    ASSERT_FALSE(lock.acquire(stock(), WhenAbsent::fail));
    EXPECT_TRUE(flocked_by_someone(stock()));
    int left_open = -1;
    ASSERT_FALSE(lock.release_leaving_file_open(left_open));
    EXPECT_FALSE(flocked_by_someone(stock()));
    EXPECT_FALSE(locked_by_someone(stock()));
    ASSERT_GE(left_open, 0);
    ::close(left_open);
}

// A program that holds the BSD lock and then waits for the record lock (either order is
// another program's to choose) is never kept waiting by this one's record lock, which is
// given back before the BSD lock is waited for: both go on.
TEST_F(StockLockTest, NeitherLockIsWaitedForWhileTheOtherIsHeld) {
    write_bytes(stock(), numbered_stock(2));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t other = ::fork();
    if (other == 0) {
        ::close(ready[0]);
        const int fd = ::open(stock().c_str(), O_RDWR);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(ready[1], "l", 1) != 1) {
            ::_exit(1);
        }
        ::usleep(200'000);  // long enough for the lock below to be taken and waited on
        struct flock whole{};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        ::_exit(::fcntl(fd, F_OFD_SETLKW, &whole) == 0 ? 0 : 2);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    // In a child of its own, which a wait for ever would leave to the alarm.
    const pid_t change = ::fork();
    if (change == 0) {
        ::alarm(30);
        StockLock lock;
        ::_exit(lock.acquire(stock(), WhenAbsent::fail) || lock.release() ? 1 : 0);
    }
    EXPECT_EQ(wait_for(other), 0);
    EXPECT_EQ(wait_for(change), 0);
}

// A model of a file system that makes the BSD lock and the record lock one lock, with owners
// of their own: each kind, on any descriptor, keeps out the other kind and other descriptors.
// A wait that could never end fails the test instead.
class OneLockForBoth {
  public:
    OneLockForBoth() {
        FileCalls& calls = file_calls();
        const auto record = [this](int fd, const struct flock* lock, bool wait) {
            return lock->l_type == F_UNLCK ? give_back(fd, false) : take(fd, false, wait);
        };
        calls.lock = [record](int fd, const struct flock* lock) { return record(fd, lock, true); };
        calls.try_lock = [record](int fd, const struct flock* lock) {
            return record(fd, lock, false);
        };
        calls.flock = [this](int fd, int operation) {
            return (operation & LOCK_UN) != 0 ? give_back(fd, true)
                                              : take(fd, true, (operation & LOCK_NB) == 0);
        };
    }

  private:
    int take(int fd, bool bsd, bool wait) {
        if (holder_ >= 0 && (holder_ != fd || held_as_bsd_ != bsd)) {
            if (wait) {
                ADD_FAILURE() << "waited for a lock this program holds itself";
                errno = EDEADLK;
            } else {
                errno = bsd ? EWOULDBLOCK : EAGAIN;
            }
            return -1;
        }
        holder_ = fd;
        held_as_bsd_ = bsd;
        return 0;
    }
    int give_back(int fd, bool bsd) {
        if (holder_ == fd && held_as_bsd_ == bsd) {
            holder_ = -1;
        }
        return 0;
    }
    ScopedCalls kept_;
    int holder_ = -1;
    bool held_as_bsd_ = false;
};

TEST_F(StockLockTest, WhereTheTwoLocksAreOneItIsTakenOnce) {
    write_bytes(stock(), numbered_stock(2));
    const OneLockForBoth file_system;
    for (int change = 0; change < 2; ++change) {
        StockLock lock;
        EXPECT_FALSE(lock.acquire(stock(), WhenAbsent::fail));
        EXPECT_FALSE(lock.release());
    }
}

TEST_F(StockLockTest, ClosingAnotherHandleOnTheFileKeepsTheLock) {
    write_bytes(stock(), numbered_stock(1));
    StockLock lock;
    ASSERT_FALSE(lock.acquire(stock(), WhenAbsent::fail));
    {
        StockFile scan;
        // With locks that belong to the process, closing any descriptor of the file would drop
        // them all. Opening and closing the stock during a change shows that this lock is not of
        // that kind.
        ASSERT_TRUE(scan.open(stock(), OpenMode::read_write_append));
        EXPECT_FALSE(scan.close());
    }
    EXPECT_TRUE(locked_by_someone(stock()));
    ASSERT_FALSE(lock.release());
    EXPECT_FALSE(locked_by_someone(stock()));
}

TEST_F(StockLockTest, AWaiterLocksTheFileThatReplacedTheOneItWaitedFor) {
    write_bytes(stock(), numbered_stock(3));
    StockLock first;
    ASSERT_FALSE(first.acquire(stock(), WhenAbsent::fail));
    WaitingLocker second(stock(), first);
    // What a rewrite does while it holds the lock: a new file renamed over the old name.
    ASSERT_FALSE(second.reported_within(50));
    // Both files exist at the same time before the rename, so their inodes differ and the
    // comparison at the end can tell them apart.
    write_bytes(dir / "book.new", numbered_stock(2));
    std::filesystem::rename(dir / "book.new", stock());
    // This frees the old file, which has no name any more. A waiter content with that lock would
    // guard a file nobody can open by name, so it must notice and lock the new one.
    ASSERT_FALSE(first.release());
    ASSERT_TRUE(second.reported_within(5000));
    EXPECT_EQ(second.locked_inode(), inode_of(stock()));
}

TEST_F(StockLockTest, TheStatusIsTakenOnceTheLockIsGranted) {
    write_bytes(stock(), numbered_stock(1));
    StockLock lock;
    ASSERT_FALSE(lock.acquire(stock(), WhenAbsent::fail));
    // One record, 42 bytes.
    EXPECT_EQ(lock.status().st_size, static_cast<off_t>(kBookSize));
    EXPECT_EQ(lock.path(), stock().string());
}

enum class Placed { nothing, link_to_file, dangling_link, fifo, directory };

// An empty expected error means that the lock must be granted.
struct Refusal {
    const char* name;
    Placed placed;
    WhenAbsent when_absent;
    std::error_code expected;
};

TEST_F(StockLockTest, OpensWhatIsThereOrSaysWhyNot) {
    const std::vector<Refusal> cases = {
        {"absent", Placed::nothing, WhenAbsent::fail,
         std::make_error_code(std::errc::no_such_file_or_directory)},
        {"absent, created", Placed::nothing, WhenAbsent::create, {}},
        {"link to a file", Placed::link_to_file, WhenAbsent::fail, {}},
        {"link to nothing", Placed::dangling_link, WhenAbsent::fail,
         std::make_error_code(std::errc::no_such_file_or_directory)},
        {"link to nothing, its target created", Placed::dangling_link, WhenAbsent::create, {}},
        {"FIFO", Placed::fifo, WhenAbsent::create, StockErrc::not_a_regular_file},
        {"directory", Placed::directory, WhenAbsent::create,
         std::make_error_code(std::errc::is_a_directory)},
    };
    for (const Refusal& each : cases) {
        SCOPED_TRACE(each.name);
        ScratchDir here;
        const std::filesystem::path name = here / kStockFileName;
        const std::filesystem::path target = here / "elsewhere";
        switch (each.placed) {
            case Placed::nothing:
                break;
            case Placed::link_to_file:
                write_bytes(target, numbered_stock(2));
                std::filesystem::create_symlink("elsewhere", name);
                break;
            case Placed::dangling_link:
                std::filesystem::create_symlink("elsewhere", name);
                break;
            case Placed::fifo:
                ASSERT_EQ(::mkfifo(name.c_str(), 0666), 0);
                break;
            case Placed::directory:
                std::filesystem::create_directory(name);
                break;
        }
        StockLock lock;
        EXPECT_EQ(lock.acquire(name, each.when_absent).error, each.expected);
        EXPECT_EQ(lock.held(), !each.expected);
        if (lock.held() && each.placed != Placed::nothing) {
            EXPECT_EQ(lock.status().st_ino, inode_of(target));
            EXPECT_TRUE(std::filesystem::is_symlink(name));
        }
        EXPECT_EQ(lock.created(), lock.held() && each.placed != Placed::link_to_file);
        if (each.when_absent == WhenAbsent::create && each.placed == Placed::nothing) {
            EXPECT_EQ(std::filesystem::file_size(name), 0u);
        }
    }
}

TEST_F(StockLockTest, AFileThisUserMayNotWriteIsRefused) {
    if (!running_as_root()) {
        GTEST_SKIP() << "needs root to run a child as another user";
    }
    write_bytes(stock(), numbered_stock(1));
    std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
    std::filesystem::permissions(stock(), std::filesystem::perms(0644));
    const int status = run_as_user(kNobody, kNoGroup, {}, [&] {
        StockLock lock;
        return lock.acquire(stock(), WhenAbsent::fail).error == std::errc::permission_denied ? 0
                                                                                             : 1;
    });
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace bookshop::testing
