// Buy and Show all: records appended, failed writes reported, pages and their waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "records/book.h"
#include "tests/support/limited_run.h"
#include "tests/support/named_row.h"
#include "tests/support/program_run.h"
#include "tests/support/stock_bytes.h"
#include "tests/support/trace_reading.h"

namespace bookshop::testing {
namespace {

using testing::PrintTo;

using Bytes = std::vector<std::uint8_t>;

// Leaving through "n" ends the run with status 0 in the Buy tests. Tests that go on to another
// operation type " y\n" instead, which leads back to the menu.
const std::string kBuyNo = " n\n";  // the silent key wait, then "no" at the prompt

struct Typing {
    // Becomes part of the test's name through the suite's name generator, so GoogleTest needs it
    // unique in the suite and made of letters, digits or underscores.
    const char* name;
    std::string keys;  // what is typed into Buy's dialog
};
class BuyDialog : public ::testing::TestWithParam<Typing> {};

// No book file exists beforehand, so Buy has to create it. The checks spell out the layout: title
// from byte 0, author from byte 20, copies as two bytes from byte 40, low byte first, so 5 is 05
// 00. For the strings only the text and its zero byte are compared, not the rest of the 20 bytes.
TEST_P(BuyDialog, FreshDirectoryGetsOneRecordOfTheTypedValues) {
    ScratchDir dir;
    const RunResult run = run_bookshop(dir.path(), kToMenu + "1\n" + GetParam().keys + kBuyNo);
    EXPECT_EQ(run.status, 0);
    const Bytes stock = read_bytes(dir / "book");
    ASSERT_EQ(stock.size(), kBookSize);
    EXPECT_EQ(Bytes(stock.begin(), stock.begin() + 3), (Bytes{0x61, 0x62, 0x00}));
    EXPECT_EQ(Bytes(stock.begin() + 20, stock.begin() + 23), (Bytes{0x63, 0x64, 0x00}));
    EXPECT_EQ(Bytes(stock.begin() + 40, stock.end()), (Bytes{0x05, 0x00}));
}

// Any run of blanks, tabs or line ends separates the values, so one line or three give the same
// record. A refused number of copies asks only for that value again: "abc" is no number and 40000
// is above 32767, the most a signed 16-bit field holds, yet "ab" and "cd" are kept.
INSTANTIATE_TEST_SUITE_P(
    Typings, BuyDialog,
    ::testing::Values(Typing{"OneValueALine", "ab\ncd\n5\n"}, Typing{"OneLine", "ab cd 5\n"},
                      Typing{"ExtraBlanks", "  ab\t cd\n\n  5\n"},
                      Typing{"CopiesNotANumberAskedAgain", "ab cd abc\n5\n"},
                      Typing{"CopiesOutOfRangeAskedAgain", "ab cd 40000\n5\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Buy, TheRecordIsWrittenBeforeTheSilentWait) {
    ScratchDir dir;
    // Input ends at the wait: the record must already be in the file.
    run_bookshop(dir.path(), kToMenu + "1\nab cd 5\n");
    EXPECT_EQ(read_bytes(dir / "book"), record_bytes("ab", "cd", 5));
}

// Each " y\n" passes the silent wait and returns to the menu, so three menus appear and ends[2] is
// where Show all begins. Status 1 comes from answering "n" in Show all, where Buy gives 0. The
// copies of -1 must survive storing and listing as a signed value.
TEST(Buy, TwoBuysOfOneTitleGiveTwoRecordsBothListed) {
    ScratchDir dir;
    const RunResult run =
        run_bookshop(dir.path(), kToMenu + "1\nab cd 5\n y\n" + "1\nab ef -1\n y\n" + "2\nn\n");
    EXPECT_EQ(run.status, 1);
    Bytes expected = record_bytes("ab", "cd", 5);
    const Bytes second = record_bytes("ab", "ef", -1);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(read_bytes(dir / "book"), expected);
    const TraceLines lines = run.trace_lines();
    const auto ends = menu_ends(lines);
    ASSERT_EQ(ends.size(), 3u);
    EXPECT_NE(printed_text(lines, ends[2], lines.size())
                  .find(shown("ab", "cd", 5) + shown("ab", "ef", -1)),
              std::string::npos);
}

struct FailedWrite {
    const char* name;
    // A byte count written as text, applied to the size a file may reach rather than to the size
    // of one write.
    std::string file_size_limit;
    std::string message;
};
class BuyFailure : public ::testing::TestWithParam<FailedWrite> {};

// The stock already holds one 42-byte record, so the append starts at offset 42. Whatever part of
// the new record reaches the file must be gone afterwards, and the dialog must still go on to its
// prompt and end with status 0.
TEST_P(BuyFailure, IsShownAndTheStockFileKeepsItsBytes) {
    ScratchDir dir;
    const Bytes before = record_bytes("old", "one", 3);
    write_bytes(dir / "book", before);
    const RunResult run = run_with_file_size_limit(dir.path(), kToMenu + "1\nab cd 5\n" + kBuyNo,
                                                   GetParam().file_size_limit);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(read_bytes(dir / "book"), before);
    const TraceLines lines = run.trace_lines();
    const std::string printed = printed_text(lines, 0, lines.size());
    EXPECT_NE(printed.find("\n\t\tRecord not saved: " + GetParam().message + "\n"),
              std::string::npos)
        << printed;
}

// With a limit of 42 the append cannot place a single byte. With 63 there is room for 21 of its 42
// bytes, so the write stops halfway and the file has to return to 42 bytes.
INSTANTIATE_TEST_SUITE_P(Limits, BuyFailure,
                         ::testing::Values(FailedWrite{"NoRoomAtAll", "42", "File too large"},
                                           FailedWrite{"RoomForHalf", "63", "File too large"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Counterpart of the failure tests: without it, a Buy that printed the message after every record
// would still pass them.
TEST(Buy, SavedRecordSaysNothing) {
    ScratchDir dir;
    const TraceLines lines =
        run_bookshop(dir.path(), kToMenu + "1\nab cd 5\n" + kBuyNo).trace_lines();
    EXPECT_EQ(printed_text(lines, 0, lines.size()).find("not saved"), std::string::npos);
}

// Show all's listing cut at its waits: the text printed before the first wait, between
// waits, and after the last one.
struct Listing {
    // Holds one entry more than around_waits, since the text after the last wait is a page too;
    // page p (p > 0) follows wait p - 1.
    std::vector<std::string> pages;
    std::vector<TraceLines> around_waits;  // the lines just before and after each wait
};

Listing listing_of(const TraceLines& lines, std::size_t show_all_start) {
    // The search starts at show_all_start because an earlier operation prints the same prompt.
    // Stopping at the prompt keeps its own "readline character" answer from being counted as a
    // page wait. If the prompt is absent, the scan runs to the end of the trace.
    const std::size_t prompt = static_cast<std::size_t>(
        std::find(lines.begin() + static_cast<std::ptrdiff_t>(show_all_start), lines.end(),
                  R"(outtextxy 250 410 "Do You Want To Continue:")") -
        lines.begin());
    Listing listing;
    std::size_t page_start = show_all_start;
    for (std::size_t i = show_all_start; i < prompt; ++i) {
        if (lines[i].starts_with("readline character")) {
            listing.pages.push_back(printed_text(lines, page_start, i));
            // The slice leaves out its end index, so it holds the lines i - 1, i and i + 1; the
            // min keeps it inside the trace when the wait is the last line.
            listing.around_waits.push_back(slice(lines, i - 1, std::min(i + 2, lines.size())));
            page_start = i + 1;
        }
    }
    listing.pages.push_back(printed_text(lines, page_start, prompt));
    return listing;
}

// Both ends are included, and a last below first gives an empty string, which is how the row for
// an empty stock, {1, 0}, expects no records.
std::string shown_range(int first, int last) {
    std::string text;
    for (int i = first; i <= last; ++i) {
        text += shown("t" + std::to_string(i), "au", i);
    }
    return text;
}

struct Paging {
    int records;
    std::vector<std::pair<int, int>> pages;  // first and last record of each page
};
// Names the row in test output instead of its bytes.
void PrintTo(const Paging& value, std::ostream* out) {
    *out << value.records << " records";
}

class ShowAllPaging : public ::testing::TestWithParam<Paging> {};

// Each wait gets its own word, "page2" for the first and "page3" for the second, so the trace
// shows which wait took which line. A missing or additional wait shifts the words and changes the
// number of pages.
TEST_P(ShowAllPaging, WaitsComeJustBeforeRecords8And16AndNowhereElse) {
    const Paging& paging = GetParam();
    ScratchDir dir;
    write_bytes(dir / "book", numbered_stock(paging.records));
    std::string keys = kToMenu + "2\n";
    for (std::size_t page = 1; page < paging.pages.size(); ++page) {
        keys += "page" + std::to_string(page + 1) + "\n";
    }
    const RunResult run = run_bookshop(dir.path(), keys + "n\n");
    EXPECT_EQ(run.status, 1);
    const TraceLines lines = run.trace_lines();
    const auto ends = menu_ends(lines);
    ASSERT_EQ(ends.size(), 1u);
    const Listing listing = listing_of(lines, ends[0]);
    // Must stop the test on a mismatch, because the loop below indexes both lists by the expected
    // number of pages.
    ASSERT_EQ(listing.pages.size(), paging.pages.size());
    EXPECT_EQ(listing.pages[0],
              "\n\n" + shown_range(paging.pages[0].first, paging.pages[0].second));
    for (std::size_t page = 1; page < paging.pages.size(); ++page) {
        EXPECT_EQ(listing.pages[page],
                  shown_range(paging.pages[page].first, paging.pages[page].second));
        EXPECT_EQ(
            listing.around_waits[page - 1],
            (TraceLines{"fflush", "readline character \"page" + std::to_string(page + 1) + "\"",
                        "clrscr"}));
    }
}

// The first page holds 7 records and later ones up to 8, so the counts sit on both sides of each
// break: 7 records need no wait, 8 need one, 15 still one, 16 two. The row of 24 expects a third
// wait before record 24, which the test's name does not mention.
INSTANTIATE_TEST_SUITE_P(RecordCounts, ShowAllPaging,
                         ::testing::Values(Paging{0, {{1, 0}}}, Paging{1, {{1, 1}}},
                                           Paging{7, {{1, 7}}}, Paging{8, {{1, 7}, {8, 8}}},
                                           Paging{15, {{1, 7}, {8, 15}}},
                                           Paging{16, {{1, 7}, {8, 15}, {16, 16}}},
                                           Paging{24, {{1, 7}, {8, 15}, {16, 23}, {24, 24}}}),
                         [](const auto& info) {
                             return std::to_string(info.param.records) + "Records";
                         });

// The file is two records of 42 bytes plus 16 bytes, 100 in all. The tail is too short for a
// record, so the listing ends after t2.
TEST(ShowAll, FragmentAtTheEndIsNotListed) {
    ScratchDir dir;
    Bytes stock = numbered_stock(2);
    stock.resize(stock.size() + 16, 0x41);
    write_bytes(dir / "book", stock);
    const RunResult run = run_bookshop(dir.path(), kToMenu + "2\nn\n");
    const TraceLines lines = run.trace_lines();
    const auto ends = menu_ends(lines);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(listing_of(lines, ends[0]).pages,
              (std::vector<std::string>{"\n\n" + shown_range(1, 2)}));
    EXPECT_EQ(read_bytes(dir / "book"), stock) << "a listing changes nothing";
}

// The answer "y" at Buy's prompt leaves its line end pending on the character input;
// the page wait that follows must still wait for a line of its own.
TEST(ShowAll, LineEndLeftByBuysAnswerDoesNotTurnThePage) {
    ScratchDir dir;
    // Seven records plus the one bought make eight, the smallest stock with a page wait. Were the
    // pending line end taken by that wait, it would read an empty line and "turn" would go to the
    // prompt.
    write_bytes(dir / "book", numbered_stock(7));
    const RunResult run =
        run_bookshop(dir.path(), kToMenu + "1\nt8 au 8\n y\n" + "2\n" + "turn\n" + "n\n");
    EXPECT_EQ(run.status, 1);
    const TraceLines lines = run.trace_lines();
    const auto ends = menu_ends(lines);
    ASSERT_EQ(ends.size(), 2u);
    const Listing listing = listing_of(lines, ends[1]);
    ASSERT_EQ(listing.pages.size(), 2u);
    EXPECT_EQ(listing.around_waits[0],
              (TraceLines{"fflush", R"(readline character "turn")", "clrscr"}));
    EXPECT_EQ(listing.pages[1], shown("t8", "au", 8));
}

// No book file is written first, so Show all also has to cope with a stock that does not exist
// yet.
TEST(ShowAll, YesReturnsToTheMenu) {
    ScratchDir dir;
    const RunResult run = run_bookshop(dir.path(), kToMenu + "2\ny\n");
    EXPECT_EQ(run.status, 3) << "input ends at the next menu";
    EXPECT_EQ(menu_ends(run.trace_lines()).size(), 2u);
}

}  // namespace
}  // namespace bookshop::testing
