// The screen's file access through the door: each of its calls is one of the door's table (a
// seam reaches it), a folder is made with the folders above it, a file made new is never one
// that was there, a FIFO is written into without waiting for a reader, and in a shared sticky
// folder nothing another user put there, before or while the name is opened, is written into.
#include "app/door_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "records/file_system.h"
#include "records/stock_errors.h"
#include "screen/files/file_access.h"
#include "tests/support/file_call_seam.h"
#include "tests/support/program_run.h"

namespace bookshop::testing {
namespace {

namespace fs = std::filesystem;

TEST(DoorFiles, EveryCallGoesThroughTheDoorsTable) {
    ScratchDir dir;
    write_bytes(dir / "there", {1});
    DoorFiles files;
    int fd = -1;
    std::vector<std::uint8_t> buffer(4);
    std::size_t got = 0;
    int reading = -1;
    ASSERT_FALSE(open_file((dir / "there").string(), O_RDONLY, 0, reading));
    const std::vector<std::pair<const char*, std::function<std::error_code()>>> cases = {
        {"open",
         [&] { return files.open_to_write((dir / "new").string(), Creation::new_only, fd); }},
        {"write", [&] { return files.write_all(STDERR_FILENO, buffer); }},
        {"read", [&] { return files.read_some(reading, buffer, got); }},
        {"remove", [&] { return files.remove((dir / "there").string()); }},
        {"make_folders", [&] { return files.make_folders((dir / "a" / "b").string()); }},
    };
    const ScopedSeam failing_every_call(
        [](FileCall, int, std::string_view) { return SeamAnswer{EIO}; });
    for (const auto& [name, make] : cases) {
        EXPECT_EQ(make(), std::errc::io_error) << name;
    }
    EXPECT_EQ(files.close(reading), std::errc::io_error);
    EXPECT_EQ(reading, -1) << "a failed close has closed the descriptor all the same";
    EXPECT_FALSE(fs::exists(dir / "new"));
    EXPECT_TRUE(fs::exists(dir / "there"));
    EXPECT_FALSE(fs::exists(dir / "a"));
}

TEST(DoorFiles, AFolderIsMadeWithEveryFolderAboveIt) {
    ScratchDir dir;
    write_bytes(dir / "plain", {});
    fs::create_directory(dir / "kept");
    struct Case {
        std::string path;
        std::error_code expected;
    };
    const std::vector<Case> cases = {
        {(dir / "a" / "b" / "c").string(), {}},
        {(dir / "a" / "b").string(), {}},        // there already
        {(dir / "kept").string() + "//d/", {}},  // doubled and trailing slashes
        {(dir / "plain" / "e").string(), std::make_error_code(std::errc::not_a_directory)},
    };
    DoorFiles files;
    for (const Case& each : cases) {
        EXPECT_EQ(files.make_folders(each.path), each.expected) << each.path;
    }
    EXPECT_TRUE(fs::is_directory(dir / "a" / "b" / "c"));
    EXPECT_TRUE(fs::is_directory(dir / "kept" / "d"));
}

TEST(DoorFiles, ReplacingEmptiesAFileThereAndNewOnlyLeavesItAlone) {
    ScratchDir dir;
    write_bytes(dir / "file", {1, 2, 3});
    DoorFiles files;
    const std::vector<std::uint8_t> bytes = {9};
    EXPECT_EQ(files.write_file((dir / "file").string(), Creation::new_only, bytes),
              std::errc::file_exists);
    EXPECT_EQ(read_bytes(dir / "file"), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_FALSE(files.write_file((dir / "file").string(), Creation::replacing, bytes));
    EXPECT_EQ(read_bytes(dir / "file"), bytes);
}

// A FIFO nobody reads is refused at once, in a folder of this user's and in a shared one
// alike; one that is read gets the bytes through a descriptor whose writes wait as a pipe's
// do; a pipe that /proc/self/fd names (as /dev/stdout does) is written into.
TEST(DoorFiles, AFifoIsWrittenIntoWithoutWaitingForAReader) {
    ScratchDir dir;
    fs::create_directory(dir / "shared");
    ASSERT_EQ(::chmod((dir / "shared").c_str(), 01777), 0);
    DoorFiles files;
    for (const char* name : {"fifo", "shared/fifo"}) {
        SCOPED_TRACE(name);
        const std::string fifo = (dir / name).string();
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        int fd = -1;
        EXPECT_EQ(files.open_to_write(fifo, Creation::replacing, fd), StockErrc::unread_fifo);
        EXPECT_EQ(fd, -1);

        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        ASSERT_FALSE(files.open_to_write(fifo, Creation::replacing, fd));
        EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "a full pipe would lose what is written";
        EXPECT_FALSE(files.write_all(fd, std::vector<std::uint8_t>{'h', 'i'}));
        EXPECT_FALSE(files.close(fd));
        char got[4] = {};
        EXPECT_EQ(::read(reader, got, sizeof got), 2);
        EXPECT_EQ(std::string(got, 2), "hi");
        ::close(reader);
    }

    int pipe_ends[2];
    ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
    int fd = -1;
    ASSERT_FALSE(files.open_to_write("/proc/self/fd/" + std::to_string(pipe_ends[1]),
                                     Creation::replacing, fd));
    EXPECT_FALSE(files.write_all(fd, std::vector<std::uint8_t>{'o', 'k'}));
    EXPECT_FALSE(files.close(fd));
    ::close(pipe_ends[1]);
    char got[4] = {};
    EXPECT_EQ(::read(pipe_ends[0], got, sizeof got), 2);
    EXPECT_EQ(std::string(got, 2), "ok");
    ::close(pipe_ends[0]);
}

// Another user's link or file put at a free name in a shared sticky folder while the name is
// being opened (between the look and the open) is met on a second look and refused; the file
// the link leads to is left as it was.
TEST(DoorFiles, ANameAnotherUserTakesWhileItIsOpenedIsRefused) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to make a link or a file of another user";
    }
    constexpr uid_t kOtherUser = 4243;
    struct Case {
        const char* name;
        bool link;
        StockErrc refusal;
    };
    for (const Case& each : {Case{"link", true, StockErrc::planted_link},
                             Case{"file", false, StockErrc::planted_file}}) {
        SCOPED_TRACE(each.name);
        ScratchDir dir;
        fs::create_directory(dir / "shared");
        ASSERT_EQ(::chmod((dir / "shared").c_str(), 01777), 0);
        write_bytes(dir / "victim", {7});
        const std::string name = (dir / "shared" / "trace").string();
        bool taken = false;
        int fd = -1;
        std::error_code opened;
        {
            const ScopedSeam taking_the_name([&](FileCall call, int, std::string_view path) {
                if (call == FileCall::open && path == name && !taken) {
                    taken = true;
                    if (each.link) {
                        fs::create_symlink(dir / "victim", name);
                    } else {
                        write_bytes(name, {1});
                    }
                    EXPECT_EQ(::lchown(name.c_str(), kOtherUser, kNoGroup), 0);
                }
                return SeamAnswer{};
            });
            opened = DoorFiles().open_to_write(name, Creation::replacing, fd);
        }
        EXPECT_TRUE(taken) << "the name was never opened";
        EXPECT_EQ(opened, each.refusal);
        EXPECT_EQ(fd, -1);
        EXPECT_EQ(read_bytes(dir / "victim"), std::vector<std::uint8_t>{7});
        if (!each.link) {
            EXPECT_EQ(read_bytes(name), std::vector<std::uint8_t>{1});
        }
    }
}

// A folder on the way to the one asked for, in a shared sticky folder, is passed only when it
// is this user's or the folder owner's, reached through no link of another user's: anyone
// else's may hold links of theirs where this program's files would go.
TEST(DoorFiles, AFolderAnotherUserPutInASharedFolderIsRefused) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give folders and links to other users";
    }
    constexpr uid_t kOtherUser = 4243;
    constexpr uid_t kFolderOwner = 4244;
    ScratchDir dir;
    // The shared folder's own folder, of neither this user nor the shared folder's owner:
    // "shared/.." is no name anyone put in the shared folder.
    fs::create_directory(dir / "above");
    ASSERT_EQ(::chown((dir / "above").c_str(), kOtherUser, kNoGroup), 0);
    const fs::path shared = dir / "above" / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(::chown(shared.c_str(), kFolderOwner, kNoGroup), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    fs::create_directory(dir / "elsewhere");
    for (const auto& [name, owner] : std::vector<std::pair<const char*, uid_t>>{
             {"theirs", kOtherUser}, {"mine", ::geteuid()}, {"folder_owners", kFolderOwner}}) {
        fs::create_directory(shared / name);
        ASSERT_EQ(::chown((shared / name).c_str(), owner, kNoGroup), 0);
        ASSERT_EQ(::chmod((shared / name).c_str(), 0777), 0);
    }
    fs::create_symlink(dir / "elsewhere", shared / "their_link");
    ASSERT_EQ(::lchown((shared / "their_link").c_str(), kOtherUser, kNoGroup), 0);
    fs::create_symlink(dir / "elsewhere", shared / "my_link");
    struct Case {
        const char* path;
        std::optional<StockErrc> refusal;
    };
    const std::vector<Case> cases = {
        {"theirs", StockErrc::planted_folder},   {"theirs/screens", StockErrc::planted_folder},
        {"their_link", StockErrc::planted_link}, {"their_link/screens", StockErrc::planted_link},
        {"mine/screens", std::nullopt},          {"folder_owners/screens", std::nullopt},
        {"my_link/screens", std::nullopt},       {"../shared/mine/dotted", std::nullopt},
    };
    DoorFiles files;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.path);
        const std::error_code made = files.make_folders((shared / each.path).string());
        if (each.refusal) {
            EXPECT_EQ(made, *each.refusal);
        } else {
            EXPECT_FALSE(made) << made.message();
        }
    }
    EXPECT_TRUE(fs::is_empty(shared / "theirs"));
    EXPECT_EQ(names_in(dir / "elsewhere"), std::vector<std::string>{"screens"})
        << "through my link";
    EXPECT_TRUE(fs::is_directory(shared / "mine" / "screens"));
    EXPECT_TRUE(fs::is_directory(shared / "mine" / "dotted"));
    EXPECT_TRUE(fs::is_directory(shared / "folder_owners" / "screens"));
}

}  // namespace
}  // namespace bookshop::testing
