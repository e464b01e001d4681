// The door to the file system: failures as error codes, short transfers carried on, and the
// seam that makes any call fail.
#include "records/file_system.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/file_call_seam.h"
#include "tests/support/program_run.h"
#include "tests/support/trace_reading.h"

namespace bookshop::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

class FileSystemTest : public ::testing::Test {
  protected:
    std::string path(const std::string& name) const { return (dir / name).string(); }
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
    EXPECT_EQ(rename_file(path("new"), path("book")), std::errc::no_such_file_or_directory);
    write_bytes(dir / "new", numbered_stock(2));
    EXPECT_EQ(rename_without_replacing(path("new"), path("book")), std::errc::file_exists);
    EXPECT_EQ(read_bytes(dir / "book"), numbered_stock(1));
}

// Short reads and writes, as a signal or a pipe gives them, are carried on to the whole.
TEST_F(FileSystemTest, ShortTransfersAreCarriedOnToTheWhole) {
    const Bytes bytes = numbered_stock(100);
    int fd = open_rw("book");
    {
        const ScopedSeam seam([](FileCall call, int, std::string_view) {
            return call == FileCall::write || call == FileCall::read ? SeamAnswer{0, 5}
                                                                     : SeamAnswer{};
        });
        ASSERT_FALSE(write_at(fd, bytes, 0));
        Bytes back(bytes.size() + 10);
        std::size_t got = 0;
        ASSERT_FALSE(read_at(fd, back, 0, got));
        EXPECT_EQ(got, bytes.size());
        back.resize(got);
        EXPECT_EQ(back, bytes);
    }
    EXPECT_FALSE(close_file(fd));
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(read_bytes(dir / "book"), bytes);
}

TEST_F(FileSystemTest, PiecesGoOutWholeThroughShortWritesAndAtTheEnd) {
    const Bytes one = numbered_stock(3);
    const Bytes two = numbered_stock(7);
    int fd = -1;
    ASSERT_FALSE(open_file(path("book"), O_RDWR | O_CREAT | O_APPEND, 0600, fd));
    ASSERT_FALSE(write_all(fd, one));
    for (const std::size_t most : {std::size_t{1}, std::size_t{41}, std::size_t{1000}}) {
        SCOPED_TRACE(most);
        const ScopedSeam seam([most](FileCall call, int, std::string_view) {
            return call == FileCall::write ? SeamAnswer{0, most} : SeamAnswer{};
        });
        iovec pieces[] = {{const_cast<std::uint8_t*>(one.data()), one.size()},
                          {nullptr, 0},
                          {const_cast<std::uint8_t*>(two.data()), two.size()}};
        ASSERT_FALSE(write_pieces(fd, pieces, 0, true));
    }
    EXPECT_FALSE(close_file(fd));
    Bytes expected = one;
    for (int round = 0; round < 3; ++round) {
        expected.insert(expected.end(), one.begin(), one.end());
        expected.insert(expected.end(), two.begin(), two.end());
    }
    EXPECT_EQ(read_bytes(dir / "book"), expected);
}

// Every kind of call can be made to fail, by descriptor or by name, and nothing is done.
TEST_F(FileSystemTest, TheSeamFailsTheCallsItIsAskedTo) {
    int fd = open_rw("book");
    const Bytes bytes = numbered_stock(2);
    struct Case {
        FileCall call;
        std::function<std::error_code()> make;
    };
    const std::vector<Case> cases = {
        {FileCall::write, [&] { return write_at(fd, bytes, 0); }},
        {FileCall::read,
         [&] {
             Bytes back(10);
             std::size_t got = 0;
             return read_at(fd, back, 0, got);
         }},
        {FileCall::sync, [&] { return sync_file(fd); }},
        {FileCall::sync, [&] { return sync_data(fd); }},
        {FileCall::truncate, [&] { return truncate_file(fd, 0); }},
        {FileCall::status,
         [&] {
             struct stat status {};
             return file_status(fd, status);
         }},
        {FileCall::rename, [&] { return rename_file(path("book"), path("other")); }},
        {FileCall::remove, [&] { return remove_file(path("book")); }},
        {FileCall::change_mode, [&] { return change_mode(fd, 0644); }},
        {FileCall::lock, [&] { return lock_whole_file(fd); }},
        {FileCall::open,
         [&] {
             int other = -1;
             return open_file(path("book"), O_RDONLY, 0, other);
         }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(static_cast<int>(each.call));
        int asked = 0;
        const ScopedSeam seam([&](FileCall call, int, std::string_view) {
            ++asked;
            return call == each.call ? SeamAnswer{EIO} : SeamAnswer{};
        });
        EXPECT_EQ(each.make(), std::errc::io_error);
        EXPECT_GE(asked, 1);
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "book"));
    EXPECT_EQ(std::filesystem::file_size(dir / "book"), 0u);
    EXPECT_FALSE(close_file(fd));
}

TEST_F(FileSystemTest, AnUnnamedFileGetsItsNameOnlyWhenAskedAndNeverTakesATakenOne) {
    int fd = -1;
    const std::error_code made = open_unnamed_file(dir.path().string(), fd);
    if (made == std::errc::operation_not_supported) {
        GTEST_SKIP() << "this file system makes no unnamed files";
    }
    ASSERT_FALSE(made);
    ASSERT_FALSE(write_all(fd, numbered_stock(1)));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    write_bytes(dir / "taken", {});
    EXPECT_EQ(name_unnamed_file(fd, path("taken")), std::errc::file_exists);
    ASSERT_FALSE(name_unnamed_file(fd, path("named")));
    EXPECT_FALSE(close_file(fd));
    EXPECT_EQ(read_bytes(dir / "named"), numbered_stock(1));
    EXPECT_EQ(std::filesystem::file_size(dir / "taken"), 0u);
}

TEST_F(FileSystemTest, ALockHeldElsewhereIsSeenWithoutWaiting) {
    const int holder = open_rw("book");
    ASSERT_FALSE(lock_whole_file(holder));
    int other = -1;
    ASSERT_FALSE(open_file(path("book"), O_RDONLY, 0, other));
    bool taken = true;
    EXPECT_FALSE(try_lock_whole_file(other, true, taken));
    EXPECT_FALSE(taken);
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
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(list_folder(path("absent"), names), std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace bookshop::testing
