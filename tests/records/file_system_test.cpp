// The door to the file system: failures as error codes, short transfers carried on, and the
// table of calls, any entry of which a test can fail or replace.
#include "records/file_system.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "tests/support/file_call_seam.h"
#include "tests/support/program_run.h"
#include "tests/support/stock_bytes.h"
#include "tests/support/trace_reading.h"

namespace bookshop::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// gtest makes a new fixture object for each test, so files made under the same name in two tests
// do not meet: each test has its own ScratchDir. The door's functions return a std::error_code,
// which converts to true when it holds an error, so EXPECT_FALSE around a call means that it
// succeeded.
class FileSystemTest : public ::testing::Test {
  protected:
    std::string path(const std::string& name) const { return (dir / name).string(); }
    // The caller owns the descriptor and closes it. The check is EXPECT_FALSE because gtest's
    // ASSERT macros return without a value and cannot stand in a function that returns an int.
    int open_rw(const std::string& name) {
        int fd = -1;
        EXPECT_FALSE(open_file(path(name), O_RDWR | O_CREAT, 0600, fd));
        return fd;
    }
    ScratchDir dir;
};

TEST_F(FileSystemTest, RemoveAndRenameReportWhatFailed) {
    write_bytes(dir / "new", numbered_stock(1));
    write_bytes(dir / "book", numbered_stock(3));
    EXPECT_FALSE(remove_file(path("book")));
    EXPECT_FALSE(std::filesystem::exists(dir / "book"));
    EXPECT_EQ(remove_file(path("book")), std::errc::no_such_file_or_directory);
    EXPECT_FALSE(rename_file(path("new"), path("book")));
    EXPECT_EQ(read_bytes(dir / "book"), numbered_stock(1));
    // The first rename used up "new", so this one has no source and must fail.
    EXPECT_EQ(rename_file(path("new"), path("book")), std::errc::no_such_file_or_directory);
    // A stock of two records is put in place as the source, so a rename that replaced "book" after
    // all would show in its contents: it must still hold the one record.
    write_bytes(dir / "new", numbered_stock(2));
    EXPECT_EQ(rename_without_replacing(path("new"), path("book")), std::errc::file_exists);
    EXPECT_EQ(read_bytes(dir / "book"), numbered_stock(1));
}

// Short reads and writes, as a signal or a pipe gives them, are carried on to the whole.
TEST_F(FileSystemTest, ShortTransfersAreCarriedOnToTheWhole) {
    const Bytes bytes = numbered_stock(100);
    int fd = open_rw("book");
    {
        // The first number of a SeamAnswer is the error, 0 for none, and the second the most bytes
        // one call may move. Calls other than reads and writes get an empty answer and go through
        // as usual.
        const ScopedSeam seam([](FileCall call, int, std::string_view) {
            return is_write(call) || is_read(call) ? SeamAnswer{0, 5} : SeamAnswer{};
        });
        ASSERT_FALSE(write_at(fd, bytes, 0));
        // The buffer is ten bytes longer than the file, so `got` has to come from where the file
        // ends and not from the size asked for. Reaching the end early is no error.
        Bytes back(bytes.size() + 10);
        std::size_t got = 0;
        ASSERT_FALSE(read_at(fd, back, 0, got));
        EXPECT_EQ(got, bytes.size());
        back.resize(got);
        EXPECT_EQ(back, bytes);
    }
    EXPECT_FALSE(close_file(fd));
    // close_file takes the descriptor by reference and sets it to -1, so the old number cannot be
    // used again by mistake.
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(read_bytes(dir / "book"), bytes);
}

TEST_F(FileSystemTest, PiecesGoOutWholeThroughShortWritesAndAtTheEnd) {
    const Bytes one = numbered_stock(3);
    const Bytes two = numbered_stock(7);
    int fd = -1;
    ASSERT_FALSE(open_file(path("book"), O_RDWR | O_CREAT | O_APPEND, 0600, fd));
    ASSERT_FALSE(write_all(fd, one));
    // A limit of 1 breaks the transfer after each byte, and 41 is one short of a 42-byte record,
    // so the breaks drift through the records instead of falling between them.
    for (const std::size_t most : {std::size_t{1}, std::size_t{41}, std::size_t{1000}}) {
        SCOPED_TRACE(most);
        const ScopedSeam seam([most](FileCall call, int, std::string_view) {
            return is_write(call) ? SeamAnswer{0, most} : SeamAnswer{};
        });
        // iovec has no const pointer, hence the casts; writing only reads from the memory. The
        // empty piece in the middle must be stepped over, neither ending the transfer nor being
        // tried for ever.
        iovec pieces[] = {{const_cast<std::uint8_t*>(one.data()), one.size()},
                          {nullptr, 0},
                          {const_cast<std::uint8_t*>(two.data()), two.size()}};
        // With `true` the pieces go out by writev, with `false` by pwritev, as the two cases in
        // the table of the next test show. The descriptor was opened with O_APPEND, so each round
        // lands behind the last.
        ASSERT_FALSE(write_pieces(fd, pieces, 0, true));
    }
    EXPECT_FALSE(close_file(fd));
    // One write_all comes first, then the three rounds, each adding `one` and `two` in that order.
    Bytes expected = one;
    for (int round = 0; round < 3; ++round) {
        expected.insert(expected.end(), one.begin(), one.end());
        expected.insert(expected.end(), two.begin(), two.end());
    }
    EXPECT_EQ(read_bytes(dir / "book"), expected);
}

// Every entry of the table can be made to fail alone, by descriptor or by name, and the
// door's function says so and does nothing; one that is interrupted once is made again. One
// that cannot fail is asked about all the same (a test may end the process there), and made.
TEST_F(FileSystemTest, EveryCallOfTheTableFailsAloneAndIsRetriedWhenInterrupted) {
    int fd = open_rw("book");
    // The target is relative, so it is looked up in the link's own folder and leads to "book" in
    // the scratch folder.
    ASSERT_EQ(::symlink("book", path("link").c_str()), 0);
    const Bytes bytes = numbered_stock(2);
    Bytes back(10);
    std::size_t got = 0;
    struct stat status{};
    iovec piece{const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
    // Each run of the mkdir case takes a new number: the failed pass asks for folder-0 and the
    // interrupted one for folder-1. A name used twice could meet a folder that is already there.
    int folders = 0;
    // No error when `right`, for the calls that return a value and cannot fail.
    const auto unless = [](bool right) {
        return right ? std::error_code{} : std::make_error_code(std::errc::invalid_argument);
    };
    // The members are given by position and those left out keep their defaults, so `false` alone
    // means not retried and `true, false` means retried but not reported. `make` may run twice, so
    // a case with a lasting effect undoes it or prepares afresh on each run.
    struct Case {
        FileCall call;
        std::function<std::error_code()> make;
        bool retried = true;   // false where a second, real call would do harm here
        bool reported = true;  // false for a head start whose failure a later sync reports
        int asked = 1;         // how often the door's function makes the call
    };
    const std::vector<Case> cases = {
        {FileCall::open,
         [&] {
             int other = -1;
             const std::error_code error = open_file(path("book"), O_RDONLY, 0, other);
             return error ? error : close_file(other);
         }},
        {FileCall::open_unnamed,
         [&] {
             int other = -1;
             const std::error_code error = open_unnamed_file(dir.path().string(), other);
             return error ? error : close_file(other);
         },
         false},
        {FileCall::link, [&] { return name_unnamed_file(fd, path("named")); }, false},
        {FileCall::rename,
         [&] {
             // The way back uses the other rename call, so that `rename` itself is counted just
             // for the way out. Interrupted once, it is asked twice and the undo adds nothing,
             // which is the count of 2 checked below.
             const std::error_code error = rename_file(path("book"), path("other"));
             return error ? error : rename_without_replacing(path("other"), path("book"));
         }},
        {FileCall::rename_without_replacing,
         [&] {
             // The mirror of the case above: the plain rename brings the file back without adding
             // to this call's count.
             const std::error_code error = rename_without_replacing(path("book"), path("other"));
             return error ? error : rename_file(path("other"), path("book"));
         }},
        {FileCall::unlink,
         [&] {
             // A successful unlink takes the file away, so each run makes it first.
             write_bytes(dir / "gone", {});
             return remove_file(path("gone"));
         }},
        {FileCall::mkdir,
         [&] { return make_folder(path("folder-" + std::to_string(folders++)), 0700); }},
        {FileCall::fstat, [&] { return file_status(fd, status); }},
        {FileCall::lstat, [&] { return name_status(path("book"), status); }},
        {FileCall::stat, [&] { return followed_status(path("book"), status); }},
        {FileCall::readlink,
         [&] {
             std::string target;
             return read_link(path("link"), target);
         }},
        {FileCall::access, [&] { return check_write_access(path("book")); }},
        {FileCall::read, [&] { return read_some(fd, back, got); }},
        {FileCall::pread, [&] { return read_at(fd, back, 0, got); }},
        {FileCall::write,
         [&] {
             int other = -1;
             const std::error_code error =
                 open_file(path("appended"), O_WRONLY | O_CREAT | O_APPEND, 0600, other);
             if (error) {
                 return error;
             }
             const std::error_code written = write_all(other, bytes);
             // The file is closed whether or not the write worked, so no descriptor is left open.
             // The result of the close is dropped so that the error of the write is the one
             // returned.
             static_cast<void>(close_file(other));
             return written;
         }},
        {FileCall::pwrite, [&] { return write_at(fd, bytes, 0); }},
        {FileCall::writev,
         [&] {
             // A copy of `piece` goes in, so the shared one keeps its start and length whatever is
             // done to the array.
             iovec pieces[] = {piece};
             return write_pieces(fd, pieces, 0, true);
         }},
        {FileCall::pwritev,
         [&] {
             iovec pieces[] = {piece};
             return write_pieces(fd, pieces, 0, false);
         }},
        {FileCall::fsync, [&] { return sync_file(fd); }},
        {FileCall::fdatasync, [&] { return sync_data(fd); }},
        {FileCall::sync_file_range,
         [&] {
             // start_write_back gives no result, so the case returns success itself and only the
             // count of attempts is checked.
             start_write_back(fd, 0, 1);
             return std::error_code{};
         },
         true, false},
        {FileCall::ftruncate, [&] { return truncate_file(fd, 0); }},
        {FileCall::fchmod, [&] { return change_mode(fd, 0600); }},
        {FileCall::fchown, [&] { return change_owner(fd, static_cast<uid_t>(-1), ::getgid()); }},
        {FileCall::copy_access_list, [&] { return copy_access_list(path("book"), fd); }},
        {FileCall::copy_attributes, [&] { return copy_extended_attributes(fd, fd); }},
        // Calls that cannot fail: made whatever the seam says, the value the system's.
        {FileCall::geteuid, [&] { return unless(acting_user() == ::geteuid()); }},
        {FileCall::getpid, [&] { return unless(this_process() == ::getpid()); }},
        {FileCall::umask,
         [&] {
             // A fixed mask makes the answer independent of the user's own: 0666 without the bits
             // of 0022 is 0644. These direct calls to ::umask do not pass through the table, so
             // the two that are counted are those of new_file_mode.
             const mode_t mask = ::umask(0022);
             const mode_t mode = new_file_mode();
             ::umask(mask);
             return unless(mode == 0644);
         },
         true, true, 2},  // the umask is read by setting it, then set back
        {FileCall::lock, [&] { return lock_whole_file(fd); }},
        {FileCall::try_lock,
         [&] {
             bool taken = false;
             return try_lock_whole_file(fd, false, taken);
         }},
        {FileCall::get_lock,
         [&] {
             pid_t holder = 0;
             return lock_holder(fd, holder);
         }},
        {FileCall::flock,
         [&] {
             bool taken = false;
             return try_flock_whole_file(fd, taken);
         }},
        {FileCall::fstatfs,
         [&] {
             bool local = false;
             return locks_stay_on_this_machine(fd, local);
         }},
        {FileCall::get_flags, [&] { return refuse_unless_regular(fd); }},
        {FileCall::set_flags, [&] { return refuse_unless_regular(fd); }},
        {FileCall::dup,
         [&] {
             int copy = -1;
             const std::error_code error = duplicate_file(fd, copy);
             return error ? error : close_file(copy);
         }},
        {FileCall::readdir,
         [&] {
             std::vector<std::string> names;
             return list_folder(dir.path().string(), names);
         }},
        {FileCall::close,
         [&] {
             // On Linux an interrupted close may already have let the descriptor go, and a second
             // close could hit a number that has been given out again.
             int other = -1;
             const std::error_code error = open_file(path("book"), O_RDONLY, 0, other);
             return error ? error : close_file(other);
         },
         false},
        {FileCall::fork,
         [&] {
             // The seam fails this call, so no child starts. A real fork would leave two processes
             // running the rest of the table.
             pid_t child = -1;
             return start_process(child);
         },
         false},
        {FileCall::exec,
         [&] {
             // A real exec would replace the test program itself, so this case has just the
             // failing pass.
             char* const arguments[] = {nullptr};
             return exec_program("/bin/true", arguments);
         },
         false},
        {FileCall::wait,
         [&] {
             int ended = 0;
             return wait_for_process(-1, ended);
         },
         false},
    };
    // One mark for each value of FileCall. The loop after the cases fails for a value without one,
    // so a new entry in the table needs a case here.
    std::vector<bool> covered(kFileCallCount);
    for (const Case& each : cases) {
        SCOPED_TRACE(file_call_name(each.call));
        covered[static_cast<std::size_t>(each.call)] = true;
        int asked = 0;
        {
            // First pass: each attempt at the tested call is answered with EIO, and the helpers a
            // case uses beside it run for real.
            const ScopedSeam seam([&](FileCall call, int, std::string_view) {
                asked += call == each.call ? 1 : 0;
                return call == each.call ? SeamAnswer{EIO} : SeamAnswer{};
            });
            const std::error_code error = each.make();
            // Three outcomes: a call that cannot fail must succeed in spite of the EIO, a reported
            // failure must come back as that very error, and an unreported one is judged by its
            // count alone.
            if (!file_call_can_fail(each.call)) {
                EXPECT_FALSE(error) << "a call that cannot fail was failed";
            } else if (each.reported) {
                EXPECT_EQ(error, std::errc::io_error);
            }
        }
        // The count is exact, so a function that tried again after EIO, or never made the call,
        // fails here.
        EXPECT_EQ(asked, each.asked);
        if (!each.retried || !file_call_can_fail(each.call)) {
            continue;
        }
        // Both seams count in the same variable, so it starts again from zero for the second pass.
        asked = 0;
        // `asked` goes up before it is compared, so it is 1 on the first attempt alone: that one
        // gets EINTR and the next goes through to the system.
        const ScopedSeam seam([&](FileCall call, int, std::string_view) {
            asked += call == each.call ? 1 : 0;
            return call == each.call && asked == 1 ? SeamAnswer{EINTR} : SeamAnswer{};
        });
        EXPECT_FALSE(each.make());
        // Two are the interrupted attempt and the one that worked.
        EXPECT_EQ(asked, 2);
    }
    for (int call = 0; call < kFileCallCount; ++call) {
        EXPECT_TRUE(covered[static_cast<std::size_t>(call)])
            << file_call_name(static_cast<FileCall>(call)) << " has no case";
    }
    // "book" is there only if the rename cases put it back. "named" must be absent because the
    // link case has just its failing pass.
    EXPECT_TRUE(std::filesystem::exists(dir / "book"));
    EXPECT_FALSE(std::filesystem::exists(dir / "named"));
    EXPECT_FALSE(close_file(fd));
}

// The table's list of entries names every call once, in FileCall's order.
TEST_F(FileSystemTest, EveryEntryOfTheTableIsListedOnceInOrder) {
    int next = 0;
    // Comparing each value with a running number catches a swapped, doubled or left-out entry at
    // the place where it happens.
    for_each_file_call(file_calls(), [&](auto&, FileCall call) {
        EXPECT_EQ(static_cast<int>(call), next) << file_call_name(call);
        ++next;
    });
    // Entries left off at the end of the list would pass the comparison above; the total catches
    // them.
    EXPECT_EQ(next, kFileCallCount);
}

// A substitute runs in place of the system's call, and the table is the system's again after.
TEST_F(FileSystemTest, AnEntryCanBeReplacedByASubstitute) {
    int fd = open_rw("book");
    {
        const ScopedCalls kept;
        // The substitute hands out at most three bytes of 7 and returns how many. The file is
        // empty, so sevens in the buffer can have come from nowhere else.
        file_calls().pread = [](int, void* buffer, std::size_t size, off_t) {
            std::fill_n(static_cast<std::uint8_t*>(buffer), std::min<std::size_t>(size, 3), 7);
            return static_cast<ssize_t>(std::min<std::size_t>(size, 3));
        };
        Bytes back(3);
        std::size_t got = 0;
        ASSERT_FALSE(read_at(fd, back, 0, got));
        EXPECT_EQ(back, Bytes(3, 7));
    }
    Bytes back(3);
    // The 5 is there to be overwritten: the system's read finds an empty file, which is success
    // with 0 bytes, and read_at must say so in `got`.
    std::size_t got = 5;
    ASSERT_FALSE(read_at(fd, back, 0, got));
    EXPECT_EQ(got, 0u);
    EXPECT_FALSE(close_file(fd));
}

TEST_F(FileSystemTest, AnUnnamedFileGetsItsNameOnlyWhenAskedAndNeverTakesATakenOne) {
    int fd = -1;
    const std::error_code made = open_unnamed_file(dir.path().string(), fd);
    // Not each file system can make a file without a name, so this one answer skips the test;
    // another error fails it.
    if (made == std::errc::operation_not_supported) {
        GTEST_SKIP() << "this file system makes no unnamed files";
    }
    ASSERT_FALSE(made);
    ASSERT_FALSE(write_all(fd, numbered_stock(1)));
    // The data is already written, yet the folder shows no entry until the file is given a name.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    write_bytes(dir / "taken", {});
    // The refusal leaves the descriptor usable, so the same file can still be given a free name on
    // the next line.
    EXPECT_EQ(name_unnamed_file(fd, path("taken")), std::errc::file_exists);
    ASSERT_FALSE(name_unnamed_file(fd, path("named")));
    EXPECT_FALSE(close_file(fd));
    EXPECT_EQ(read_bytes(dir / "named"), numbered_stock(1));
    EXPECT_EQ(std::filesystem::file_size(dir / "taken"), 0u);
}

// Both descriptors belong to this one process. Classic fcntl locks are owned by the process and
// would not clash here, so the test needs locks that belong to the open file.
TEST_F(FileSystemTest, ALockHeldElsewhereIsSeenWithoutWaiting) {
    const int holder = open_rw("book");
    ASSERT_FALSE(lock_whole_file(holder));
    int other = -1;
    ASSERT_FALSE(open_file(path("book"), O_RDONLY, 0, other));
    // `taken` starts as true so that the false below must come from the call. A lock held
    // elsewhere is not an error: the call succeeds and says that it took nothing.
    bool taken = true;
    EXPECT_FALSE(try_lock_whole_file(other, true, taken));
    EXPECT_FALSE(taken);
    // close_file changes the variable it is given and `holder` is const, so a copy goes in.
    // Closing the only descriptor of that open file gives up its lock, and the next try succeeds.
    int released = holder;
    EXPECT_FALSE(close_file(released));
    EXPECT_FALSE(try_lock_whole_file(other, true, taken));
    EXPECT_TRUE(taken);
    EXPECT_FALSE(close_file(other));
}

TEST_F(FileSystemTest, AFolderIsListedWithoutItsDotEntries) {
    write_bytes(dir / "a", {});
    std::filesystem::create_directory(dir / "b");
    std::vector<std::string> names;
    ASSERT_FALSE(list_folder(dir.path().string(), names));
    // Folder entries come in no promised order, so they are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(list_folder(path("absent"), names), std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace bookshop::testing
