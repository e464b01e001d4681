// The screen's file access through the door: each of its calls is one of the door's table (a
// seam reaches it), a folder is made with the folders above it, and a file made new is never
// one that was there.
#include "app/door_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "records/file_system.h"
#include "screen/files/file_access.h"
#include "tests/support/file_call_seam.h"
#include "tests/support/program_run.h"

namespace bookshop::testing {
namespace {

namespace fs = std::filesystem;

// With every call made to fail, a method that went round the table would succeed and leave its
// mark on the files.
TEST(DoorFiles, EveryCallGoesThroughTheDoorsTable) {
    ScratchDir dir;
    write_bytes(dir / "there", {1});
    DoorFiles files;
    int fd = -1;
    std::vector<std::uint8_t> buffer(4);
    std::size_t got = 0;
    int reading = -1;
    // Opened before the seam is in place, because the read and close cases need a real descriptor.
    ASSERT_FALSE(open_file((dir / "there").string(), O_RDONLY, 0, reading));
    // These are only stored here and run in the loop below, under the seam. The write to standard
    // error is answered with EIO, so its four bytes should not appear there.
    const std::vector<std::pair<const char*, std::function<std::error_code()>>> cases = {
        {"open",
         [&] { return files.open_to_write((dir / "new").string(), Creation::new_only, fd); }},
        {"write", [&] { return files.write_all(STDERR_FILENO, buffer); }},
        {"read", [&] { return files.read_some(reading, buffer, got); }},
        {"remove", [&] { return files.remove((dir / "there").string()); }},
        {"make_folders", [&] { return files.make_folders((dir / "a" / "b").string()); }},
    };
    // Answers EIO to each call until the end of the test. The checks with fs::exists do not pass
    // through the door and still see the real files.
    const ScopedSeam failing_every_call(
        [](FileCall, int, std::string_view) { return SeamAnswer{EIO}; });
    for (const auto& [name, make] : cases) {
        EXPECT_EQ(make(), std::errc::io_error) << name;
    }
    // Closing comes last, since the read case uses this descriptor.
    EXPECT_EQ(files.close(reading), std::errc::io_error);
    EXPECT_EQ(reading, -1) << "a failed close has closed the descriptor all the same";
    // The last three checks show that the failed open, remove and make_folders changed nothing on
    // the disk.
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
    // The order matters: the second case finds the folders that the first one made. In the last,
    // "plain" is a file, so nothing can be made below it.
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
    // Shorter than the three bytes already there: without emptying the file first, replacing would
    // leave 9, 2, 3.
    const std::vector<std::uint8_t> bytes = {9};
    // new_only must fail on an existing file, and the read after it shows that the old bytes were
    // not touched.
    EXPECT_EQ(files.write_file((dir / "file").string(), Creation::new_only, bytes),
              std::errc::file_exists);
    EXPECT_EQ(read_bytes(dir / "file"), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_FALSE(files.write_file((dir / "file").string(), Creation::replacing, bytes));
    EXPECT_EQ(read_bytes(dir / "file"), bytes);
}

}  // namespace
}  // namespace bookshop::testing
