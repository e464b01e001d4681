// Delete: the records kept and their order, leftovers and failures, and a crash mid-way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "records/book.h"
#include "tests/app/last_screen.h"
#include "tests/support/limited_run.h"
#include "tests/support/named_row.h"
#include "tests/support/program_run.h"
#include "tests/support/running_program.h"
#include "tests/support/stock_bytes.h"
#include "tests/support/trace_reading.h"

namespace bookshop::testing {
namespace {

using testing::PrintTo;

using Bytes = std::vector<std::uint8_t>;

// The number of a record, counted from 1, goes into both its author and its copies, so records
// with the same title can still be told apart: stock_of({"x", "x"}) gives "by1" with 1 copy, then
// "by2" with 2.
Bytes stock_of(const std::vector<std::string>& titles) {
    Bytes bytes;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        // The copies field has 16 bits: past 32767 records the cast wraps, and number 32768
        // becomes -32768. The author is built from the number before the cast.
        const Bytes record = record_bytes(titles[i], "by" + std::to_string(number),
                                          static_cast<std::int16_t>(number));
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return bytes;
}

// The key for "Press Any Key...", then input ends at the next menu (status 3).
const std::string kAnyKey = " ";

// One stock and the title to delete from it. The indices in `kept` count from 0, so index 2 is the
// record whose author is "by3".
struct Deletion {
    const char* name;
    std::vector<std::string> titles;
    std::size_t fragment;  // bytes of a cut record at the end
    std::string title;
    std::vector<std::size_t> kept;  // indices of the records that remain
};
class DeleteTitle : public ::testing::TestWithParam<Deletion> {};

TEST_P(DeleteTitle, KeepsEveryOtherRecordInOrderAndComesBackToTheMenu) {
    const Deletion& deletion = GetParam();
    ScratchDir dir;
    Bytes stock = stock_of(deletion.titles);
    // The filler bytes come after the last whole record, so the positions of the records do not
    // move.
    stock.insert(stock.end(), deletion.fragment, 0x33);
    write_bytes(dir / "book", stock);
    const RunResult run =
        run_bookshop(dir.path(), kToMenu + "5\n" + deletion.title + "\n" + kAnyKey);
    EXPECT_EQ(run.status, 3) << run.err;
    // Even when every record goes, the stock must remain as an empty file.
    ASSERT_TRUE(std::filesystem::exists(dir / "book"));
    // The records kept are the ones first stored, unchanged: author by<i> and i copies tell
    // them apart.
    Bytes expected;
    // The expected bytes are cut from the stock as it was written, not built again: index 2 starts
    // at byte 2 * kBookSize. No index points at the fragment, so a fragment that survives makes
    // the comparison fail.
    for (const std::size_t index : deletion.kept) {
        const auto record = stock.begin() + static_cast<std::ptrdiff_t>(index * kBookSize);
        expected.insert(expected.end(), record, record + kBookSize);
    }
    EXPECT_EQ(read_bytes(dir / "book"), expected);
    // The trace belongs to the run itself. Another name here would be a file the rewrite left
    // behind.
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"book", "trace.txt"}));
    // One menu before the deletion and one after it.
    EXPECT_EQ(menu_ends(run.trace_lines()).size(), 2u);
    EXPECT_EQ(run.trace_lines().back(), "gotoxy 55 25") << "no continue prompt";
}

// The title must match as a whole and in the same letter case: deleting "xy" from "xy", "x", "xyz"
// keeps indices 1 and 2. The two fragment cases show that a cut record is dropped whether or not a
// title matches.
INSTANTIATE_TEST_SUITE_P(
    Stocks, DeleteTitle,
    ::testing::Values(
        Deletion{"SecondAndFourthOfFive", {"a", "x", "b", "x", "c"}, 0, "x", {0, 2, 4}},
        Deletion{"TitleNoRecordHas", {"a", "b", "c"}, 0, "z", {0, 1, 2}},
        Deletion{"TitleNoRecordHasDropsTheFragment", {"a", "b"}, 16, "z", {0, 1}},
        Deletion{"LongestFragmentDropped", {"a", "x"}, 41, "x", {0}},
        Deletion{"OnlyRecord", {"x"}, 0, "x", {}},
        Deletion{"EveryRecord", {"x", "x", "x"}, 0, "x", {}},
        Deletion{"EmptyStock", {}, 0, "x", {}},
        Deletion{"OtherLetterCaseIsKept", {"x", "X"}, 0, "x", {1}},
        Deletion{"PrefixOfTheTitleIsKept", {"xy", "x", "xyz"}, 0, "xy", {1, 2}},
        Deletion{"FirstAndLast", {"x", "a", "x"}, 0, "x", {1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Delete, ScreenAsksForTheTitleThenWaitsForAnyKey) {
    ScratchDir dir;
    write_bytes(dir / "book", stock_of({"a", "x"}));
    const RunResult run = run_bookshop(dir.path(), kToMenu + "5\nx\n" + kAnyKey);
    const TraceLines lines = run.trace_lines();
    const auto ends = menu_ends(lines);
    ASSERT_EQ(ends.size(), 2u);
    // The trace quotes what was read and printed, so the typed title appears as "x" and the space
    // in kAnyKey as getch 32.
    const TraceLines expected = {
        "clearviewport",
        "rectangle 10 10 630 470",
        "setbkcolor 6",
        "setcolor 15",
        "settextstyle 7 0 3",
        R"(outtextxy 200 30 "DELETING:-")",
        R"(print "\n\n\n\n\n\n     Enter The  Name U Want To delete:\t")",
        "fflush",
        R"(readline formatted "x")",
        R"(print "\n\n\n\n\n\tPress Any Key...")",
        "getch 32",
    };
    // From just after the menu's own steps up to the next menu.
    const auto start =
        std::find(lines.begin() + static_cast<std::ptrdiff_t>(ends[0]), lines.end(), "gotoxy 1 1");
    // The range below starts at start + 1, which is valid only if the line was found.
    ASSERT_NE(start, lines.end());
    // An entry of `ends` is the index just past a menu's last line, so taking off the length of a
    // menu's trace gives the first line of the second menu. That line is the exclusive end of the
    // range.
    const auto next_menu =
        lines.begin() + static_cast<std::ptrdiff_t>(ends[1] - menu_trace().size());
    EXPECT_EQ(TraceLines(start + 1, next_menu), expected);
}

TEST(Delete, HeadingInWhiteOnBrownInsideAWhiteBorder) {
    ScratchDir dir;
    write_bytes(dir / "book", stock_of({"a", "x"}));
    // No key follows the title, so the last wait is the one at "Press Any Key..." and the picture
    // still shows the delete screen.
    const Png png = screen_at_last_wait(dir, kToMenu + "5\nx\n");
    ASSERT_EQ(png.width, 640);
    // A point inside the border and away from the text shows the background, colour 6, which is
    // brown in the 16-colour palette.
    EXPECT_EQ(png.at(320, 300), 0xAA5500u);
    // The border runs from (10, 10) to (630, 470): this point is on its left edge, the next one on
    // its bottom edge.
    EXPECT_EQ(png.at(10, 240), 0xFFFFFFu);
    EXPECT_EQ(png.at(320, 470), 0xFFFFFFu);
    // "DELETING:-" in script at (200, 30): white strokes there, none left of it.
    EXPECT_GT(count_pixels(png, 200, 30, 400, 60, 0xFFFFFF), 20);
    // The area begins at 20, clear of the white border at 10, which would otherwise be counted.
    EXPECT_EQ(count_pixels(png, 20, 20, 190, 60, 0xFFFFFF), 0);
}

// "book2" may be another stock (bookshop-stock --file book2): it is never this one's.
TEST(Delete, AFileNamedBook2NeverEntersTheStockAndIsLeftAlone) {
    ScratchDir dir;
    write_bytes(dir / "book", stock_of({"a", "x", "b"}));
    const Bytes other = stock_of({"other1", "other2"});
    write_bytes(dir / "book2", other);
    run_bookshop(dir.path(), kToMenu + "5\nx\n" + kAnyKey);
    const Bytes all = stock_of({"a", "x", "b"});
    // The record with the title "x" is the middle one, so the expected stock is the first record
    // followed by everything from the start of the third.
    Bytes expected(all.begin(), all.begin() + kBookSize);
    expected.insert(expected.end(), all.begin() + 2 * kBookSize, all.end());
    EXPECT_EQ(read_bytes(dir / "book"), expected);
    EXPECT_EQ(read_bytes(dir / "book2"), other);
}

TEST(Delete, NewStockKeepsTheOldOnesPermissions) {
    ScratchDir dir;
    write_bytes(dir / "book", stock_of({"a", "x"}));
    namespace fs = std::filesystem;
    // This is mode 0640. A file created with 0666 under the common umask 022 would come out as
    // 0644, so the rewrite has to carry the mode over.
    const fs::perms chosen = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(dir / "book", chosen);
    run_bookshop(dir.path(), kToMenu + "5\nx\n" + kAnyKey);
    EXPECT_EQ(fs::status(dir / "book").permissions(), chosen);
}

// A limit in bytes on the size of a file the program writes, chosen to stop the rewrite at a
// different point in each case.
struct FailedRewrite {
    const char* name;
    std::string file_size_limit;
};
class DeleteFailure : public ::testing::TestWithParam<FailedRewrite> {};

TEST_P(DeleteFailure, LeavesTheStockAsItWasAndSaysWhy) {
    ScratchDir dir;
    const Bytes stock = stock_of({"a", "b", "x", "c", "d"});
    // The stock is written before the limited run starts, so the limit does not touch it.
    write_bytes(dir / "book", stock);
    const RunResult run = run_with_file_size_limit(dir.path(), kToMenu + "5\nx\n" + kAnyKey,
                                                   GetParam().file_size_limit);
    EXPECT_EQ(read_bytes(dir / "book"), stock);
    // Whatever part of the new stock was written must be gone again. This run leaves no trace.txt
    // in the folder either.
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"book"});
    const TraceLines lines = run.trace_lines();
    const auto message =
        std::find(lines.begin(), lines.end(),
                  R"(print "\n\tNothing deleted: writing the new stock file: File too large\n")");
    ASSERT_NE(message, lines.end());
    // The message must not be the last line, since the line after it is read next.
    ASSERT_NE(message + 1, lines.end());
    EXPECT_EQ(*(message + 1), R"(print "\n\n\n\n\n\tPress Any Key...")");
    EXPECT_EQ(menu_ends(lines).size(), 2u);
}

// Four records of 42 bytes are kept, so the new stock needs 168 bytes. A limit of 50 lets through
// one record and 8 bytes of the second, and 167 fails on the very last byte.
INSTANTIATE_TEST_SUITE_P(Limits, DeleteFailure,
                         ::testing::Values(FailedRewrite{"NoRoomAtAll", "0"},
                                           FailedRewrite{"RoomForOneAndABit", "50"},
                                           FailedRewrite{"OneByteShort", "167"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Delete, NothingDeletedSaysNothingWhenAllWentWell) {
    ScratchDir dir;
    write_bytes(dir / "book", stock_of({"a", "x"}));
    const TraceLines lines = run_bookshop(dir.path(), kToMenu + "5\nx\n" + kAnyKey).trace_lines();
    // The search minds letter case and the whole word: the prompt's "delete:" does not match it,
    // while "Nothing deleted" would.
    EXPECT_EQ(printed_text(lines, 0, lines.size()).find("deleted"), std::string::npos);
}

// ---------------------------------------------------------------- a crash mid-way

TEST(Delete, CrashAtAnyMomentLeavesTheWholeOldOrTheWholeNewStock) {
    // Large enough that the rewrite takes a while; one record in 100 has the title.
    std::vector<std::string> titles(200'000, "keep");
    // Indices 0, 100, 200 and so on: 2,000 of the 200,000 records are to go.
    for (std::size_t i = 0; i < titles.size(); i += 100) {
        titles[i] = "x";
    }
    const Bytes old_stock = stock_of(titles);

    // One whole run first: the new stock, and how long the rewrite takes here.
    Bytes new_stock;
    // Measured from the moment the title is read to the prompt after the deletion. The kills below
    // are timed by it, so they suit the speed of the machine.
    std::chrono::steady_clock::duration rewrite_time{};
    {
        ScratchDir dir;
        write_bytes(dir / "book", old_stock);
        RunningProgram program(dir.path(), kToMenu + "5\nx\n");
        ASSERT_TRUE(program.wait_for_trace(R"(readline formatted "x")"));
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(program.wait_for_trace("Press Any Key"));
        rewrite_time = std::chrono::steady_clock::now() - start;
        // The prompt has been reached, so the rewrite is over and the kill cannot cut it short.
        program.kill_now();
        new_stock = read_bytes(dir / "book");
        // A wrong reference would make the comparisons below worthless. 99 of every 100 records
        // remain: 8,400,000 bytes become 8,316,000.
        ASSERT_EQ(new_stock.size(), old_stock.size() / 100 * 99);
    }

    // Kills spread over the rewrite, and a little past it.
    constexpr int kKills = 12;
    for (int kill_index = 0; kill_index < kKills; ++kill_index) {
        SCOPED_TRACE("kill " + std::to_string(kill_index));
        ScratchDir dir;
        // Each kill needs the old stock in a fresh folder, because the run before may have
        // replaced it or left files beside it.
        write_bytes(dir / "book", old_stock);
        {
            RunningProgram program(dir.path(), kToMenu + "5\nx\n");
            ASSERT_TRUE(program.wait_for_trace(R"(readline formatted "x")"));
            // Kill 0 comes at once, kill 5 halfway, kill 10 after the full measured time and kill
            // 11 at 1.1 times it. Multiplying before dividing keeps the fraction, which integer
            // division would lose.
            std::this_thread::sleep_for(rewrite_time * kill_index / (kKills - 2));
            program.kill_now();
        }
        const Bytes after = read_bytes(dir / "book");
        // The vectors are compared inside EXPECT_TRUE so that a failure reports a size and not
        // millions of bytes.
        EXPECT_TRUE(after == old_stock || after == new_stock)
            << "book holds " << after.size() << " bytes";
    }
}

// Whether the running program `pid` holds a descriptor of the file `file` (device and inode).
bool holds_file(pid_t pid, const struct stat& file) {
    // On Linux this folder has one link for each open descriptor of the process.
    const std::filesystem::path descriptors = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code ignored;
    // With the error code given, a folder that cannot be opened yields an empty range, and the
    // answer is then false.
    for (const auto& entry : std::filesystem::directory_iterator(descriptors, ignored)) {
        struct stat held{};
        // stat follows the link to the open file even after its name is gone. Comparing names
        // would not do, since the new stock is also called "book". A descriptor closed since the
        // listing makes stat fail and is passed over.
        if (::stat(entry.path().c_str(), &held) == 0 && held.st_dev == file.st_dev &&
            held.st_ino == file.st_ino) {
            return true;
        }
    }
    return false;
}

TEST(Delete, TheReplacedStockIsFreedWhileTheProgramStillRuns) {
    ScratchDir dir;
    const Bytes original = stock_of({"x", "keep", "x", "keep"});
    write_bytes(dir / "book", original);
    // The test's own look at the old file: the program must let go of it.
    const int old_file = ::open((dir / "book").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(old_file, 0);
    struct stat old_status{};
    // The test's descriptor stays open to the end, which keeps the inode in existence: its number
    // cannot be given to a new file and mislead holds_file.
    ASSERT_EQ(::fstat(old_file, &old_status), 0);

    RunningProgram program(dir.path(), kToMenu + "5\nx\n" + kAnyKey);
    // The second time this line appears is the menu after the deletion.
    ASSERT_TRUE(program.wait_for_trace("gotoxy 55 25", 2)) << "the menu is back";
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The old file may be let go shortly after the menu is drawn, so this looks every 5 ms and
    // gives up after 20 seconds.
    while (holds_file(program.pid(), old_status) && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(holds_file(program.pid(), old_status))
        << "the program, waiting at the menu, still holds the replaced stock";
    struct stat now{};
    ASSERT_EQ(::fstat(old_file, &now), 0);
    // A link count of 0 means that no folder entry leads to the old file any more; only open
    // descriptors keep it.
    EXPECT_EQ(now.st_nlink, 0U) << "the old file has no name left";
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(entry.path().filename().string());
    }
    // A directory_iterator gives the names in no particular order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"book", "trace.txt"}));
    // The second and the fourth record.
    const auto record = [&original](std::ptrdiff_t index) {
        return original.begin() + index * static_cast<std::ptrdiff_t>(kBookSize);
    };
    Bytes kept(record(1), record(2));
    kept.insert(kept.end(), record(3), record(4));
    EXPECT_EQ(read_bytes(dir / "book"), kept);
    ::close(old_file);
    // The program is ended only here, so the checks above saw it alive at the menu. Status 3 means
    // that its input ended there.
    EXPECT_EQ(program.finish(), 3);
}

}  // namespace
}  // namespace bookshop::testing
