// Check availability and Modify: records found by title, their waits, and the in-place rewrite.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/book.h"
#include "tests/app/last_screen.h"
#include "tests/support/limited_run.h"
#include "tests/support/named_row.h"
#include "tests/support/program_run.h"
#include "tests/support/stock_bytes.h"
#include "tests/support/trace_reading.h"

namespace bookshop::testing {
namespace {

using testing::PrintTo;

using Bytes = std::vector<std::uint8_t>;

// The same label closes both operations tested here, so its position separates what an operation
// printed from its prompt.
const std::string kPromptLine = R"(outtextxy 250 410 "Do You Want To Continue:")";

// A record whose fields carry leftover bytes after their zero bytes, as an old buffer
// leaves them: a rewrite that touches the record would not keep them.
Bytes messy_record(std::string_view name, std::string_view author, std::int16_t copies) {
    // For "ab" by "by1", bytes 0 to 2 are the title and its zero, 3 to 19 become 5A, 20 to 23 are
    // the author and its zero, and 24 to 39 become A5. Both strings must have at most 19
    // characters, or the fill would start beyond its end. The two fillers differ so that a mix-up
    // of the fields shows.
    Bytes bytes = record_bytes(name, author, copies);
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(name.size()) + 1, bytes.begin() + 20,
              0x5A);
    std::fill(bytes.begin() + 20 + static_cast<std::ptrdiff_t>(author.size()) + 1,
              bytes.begin() + 40, 0xA5);
    return bytes;
}

// The image of a book file built in memory. Records are appended without gaps, so record i,
// counted from 0, starts at i * kBookSize as long as nothing shorter is added before it.
struct Stock {
    Bytes bytes;
    void add(const Bytes& record) { bytes.insert(bytes.end(), record.begin(), record.end()); }
};

// Records titled by `titles`, by author "by<i>" with i copies, i counted from 1.
Stock stock_of(const std::vector<std::string>& titles) {
    Stock stock;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        // Author and copies both carry the position, which tells apart records that share a title:
        // the third "ab" in a list is recognised by "by3" and 3.
        const int number = static_cast<int>(i) + 1;
        stock.add(messy_record(titles[i], "by" + std::to_string(number),
                               static_cast<std::int16_t>(number)));
    }
    return stock;
}

// Compares whole lines, not parts of them, and returns lines.size() when the line is absent.
// Callers check for that value before they use the result as an index.
std::size_t index_of(const TraceLines& lines, const std::string& line, std::size_t from = 0) {
    const auto found =
        std::find(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end(), line);
    return static_cast<std::size_t>(found - lines.begin());
}

// What the operation chosen at the menu ending at `menu_end` did, from just after the
// menu's own steps up to and including the answer "n" to its continue prompt.
TraceLines operation_lines(const TraceLines& lines, std::size_t menu_end) {
    const std::size_t start = index_of(lines, "gotoxy 1 1", menu_end) + 1;
    // The first answer "n" after the menu ends the operation, so a record wait answered with "n"
    // would cut the slice short. The tests using this answer their record waits with other words.
    const std::size_t answer = index_of(lines, R"(readline character "n")", start);
    // The + 1 keeps the answer itself in the slice, and both limits are clamped because a failed
    // search gives an index past the last line.
    return slice(lines, std::min(start, lines.size()), std::min(answer + 1, lines.size()));
}

// The labels before a found record's title, author and copies, as trace strings.
struct RecordLabels {
    std::string_view name;
    std::string_view author;
    std::string_view copies;
};
// Raw strings, since the trace writes a line end as a backslash and an n. The spacing differs
// between the two operations and is compared exactly, so these labels cannot be shared with
// Modify.
constexpr RecordLabels kCheckLabels = {R"(\n                  Name     :)",
                                       R"(\n                 author   :)",
                                       R"(\n                 copies   :)"};
constexpr RecordLabels kModifyLabels = {R"(\n        Name     :)", R"(\n        Author   :)",
                                        R"(\n        Copies   :)"};

// The trace of a found record shown, then the wait for a line, answered by `typed`.
TraceLines record_shown(const RecordLabels& labels, std::string_view name, std::string_view author,
                        int copies, std::string_view typed) {
    // Label and value are separate print calls in the trace, hence six print lines for one record.
    // The fflush before the wait is part of the expectation, as it drops a line end left over from
    // an earlier answer.
    const auto print = [](std::string_view text) { return "print \"" + std::string(text) + '"'; };
    return {print(labels.name),
            print(name),
            print(labels.author),
            print(author),
            print(labels.copies),
            print(std::to_string(copies)),
            "fflush",
            "readline character \"" + std::string(typed) + '"'};
}

TraceLines joined(std::initializer_list<TraceLines> parts) {
    TraceLines lines;
    for (const TraceLines& part : parts) {
        lines.insert(lines.end(), part.begin(), part.end());
    }
    return lines;
}

// ---------------------------------------------------------------- Check availability

std::string seen(std::string_view name, std::string_view author, int copies) {
    // Holds real line ends, unlike the trace labels above, because it is compared with the text
    // that printed_text puts together.
    return "\n                  Name     :" + std::string(name) +
           "\n                 author   :" + std::string(author) +
           "\n                 copies   :" + std::to_string(copies);
}

// Records 1, 3 and 5 match; "abc" at position 4 must not, although it begins with the searched
// title. The three different answers show that each record has its own wait, and comparing the
// whole operation rules out any further output between them.
TEST(CheckAvailability, ShowsEveryRecordOfTheTitleInFileOrderEachWithItsOwnWait) {
    ScratchDir dir;
    write_bytes(dir / "book", stock_of({"ab", "cd", "ab", "abc", "ab"}).bytes);
    const RunResult run =
        run_bookshop(dir.path(), kToMenu + "3\nab\n" + "first\nsecond\nthird\n" + "n\n");
    EXPECT_EQ(run.status, 0);
    const TraceLines lines = run.trace_lines();
    const auto ends = menu_ends(lines);
    ASSERT_EQ(ends.size(), 1u);
    const TraceLines expected = joined({
        {
            "gotoxy 60 25",
            "clearviewport",
            "rectangle 10 10 630 470",
            "setbkcolor 8",
            "textbackground 3",
            "textcolor 5",
            "clrscr",
            R"(print "\n\n\n          Enter book name whose record to be seen  :")",
            R"(readline formatted "ab")",
        },
        record_shown(kCheckLabels, "ab", "by1", 1, "first"),
        record_shown(kCheckLabels, "ab", "by3", 3, "second"),
        record_shown(kCheckLabels, "ab", "by5", 5, "third"),
        {"settextstyle 7 0 1", kPromptLine, "fflush", R"(readline character "n")"},
    });
    EXPECT_EQ(operation_lines(lines, ends[0]), expected);
}

struct Miss {
    const char* name;
    std::vector<std::string> titles;
    std::string searched;
};
class CheckAvailabilityMiss : public ::testing::TestWithParam<Miss> {};

// The four lines right after the typed title must be the prompt and its answer, so no label,
// message or record wait can come between. The records carry leftover bytes, so the last check
// also notices a search that writes them back.
TEST_P(CheckAvailabilityMiss, PrintsNothingAfterTheQuestionAndGoesStraightToThePrompt) {
    ScratchDir dir;
    const Stock stock = stock_of(GetParam().titles);
    write_bytes(dir / "book", stock.bytes);
    const RunResult run = run_bookshop(dir.path(), kToMenu + "3\n" + GetParam().searched + "\nn\n");
    EXPECT_EQ(run.status, 0);
    const TraceLines lines = run.trace_lines();
    const std::size_t question =
        index_of(lines, "readline formatted \"" + GetParam().searched + "\"");
    ASSERT_LT(question, lines.size());
    EXPECT_EQ(
        slice(lines, question + 1, std::min(question + 5, lines.size())),
        (TraceLines{"settextstyle 7 0 1", kPromptLine, "fflush", R"(readline character "n")"}));
    EXPECT_EQ(read_bytes(dir / "book"), stock.bytes);
}

// Titles match only when they are equal in full and in letter case: neither the shorter nor the
// longer of "ab" and "abc" finds the other. The last row searches a book file of zero bytes.
INSTANTIATE_TEST_SUITE_P(Searches, CheckAvailabilityMiss,
                         ::testing::Values(Miss{"OtherLetterCase", {"ab", "Ab"}, "AB"},
                                           Miss{"OnlyAPrefixOfATitle", {"abc"}, "ab"},
                                           Miss{"LongerThanATitle", {"ab"}, "abc"},
                                           Miss{"EmptyStock", {}, "ab"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CheckAvailability, ARecordInTheFragmentAtTheEndIsNotShown) {
    ScratchDir dir;
    Stock stock = stock_of({"ab"});
    // The first 30 of 42 bytes contain the whole title "ab" and the author "cut" but no copies.
    // The title alone would match, so only the missing end of the record keeps it off the screen.
    const Bytes fragment = record_bytes("ab", "cut", 9);
    stock.bytes.insert(stock.bytes.end(), fragment.begin(), fragment.begin() + 30);
    write_bytes(dir / "book", stock.bytes);
    const RunResult run = run_bookshop(dir.path(), kToMenu + "3\nab\n" + "\n" + "n\n");
    const TraceLines lines = run.trace_lines();
    EXPECT_EQ(printed_text(lines, menu_ends(lines).at(0), lines.size()),
              "\n\n\n          Enter book name whose record to be seen  :" + seen("ab", "by1", 1));
}

// An answer "y" leaves its line end on the character input: a record wait in the next
// operation must still wait for a line of its own.
struct LeftoverLineEnd {
    const char* name;
    std::string keys;  // from the menu of the second operation on
};
class RecordWaitAfterAnAnswer : public ::testing::TestWithParam<LeftoverLineEnd> {};

// The missing title "zz" brings the first operation to its prompt without a record wait, so the
// line end after "y" is the only leftover. If the next record wait took it, that wait would read
// an empty line and "mine" would end up at a later question.
TEST_P(RecordWaitAfterAnAnswer, WaitsForTheUsersOwnLine) {
    ScratchDir dir;
    write_bytes(dir / "book", stock_of({"ab"}).bytes);
    // Check availability of a missing title, answered "y", then the operation under test.
    const RunResult run = run_bookshop(dir.path(), kToMenu + "3\nzz\ny\n" + GetParam().keys);
    const TraceLines lines = run.trace_lines();
    const auto ends = menu_ends(lines);
    ASSERT_EQ(ends.size(), 2u);
    const std::size_t wait = index_of(lines, R"(readline character "mine")", ends[1]);
    ASSERT_LT(wait, lines.size());
    // The flush must stand directly before the wait; done any earlier, it could miss input that
    // arrives in between.
    EXPECT_EQ(lines[wait - 1], "fflush");
    EXPECT_LT(wait, index_of(lines, kPromptLine, ends[1])) << "the wait, not the prompt, took it";
}

// Modify needs a line of new values after "mine", since a found record is followed by its three
// questions before the prompt.
INSTANTIATE_TEST_SUITE_P(Operations, RecordWaitAfterAnAnswer,
                         ::testing::Values(LeftoverLineEnd{"CheckAvailability", "3\nab\nmine\nn\n"},
                                           LeftoverLineEnd{"Modify", "4\nab\nmine\nab cd 1\nn\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- both screens

struct OperationScreen {
    const char* name;
    std::string keys;  // from the menu on, up to a wait
    // Expected pixel colour as 0xRRGGBB.
    std::uint32_t background;
};
class FrameOnScreen : public ::testing::TestWithParam<OperationScreen> {};

// The frame's background shows around the console text, inside a white border: white
// after the credits for Check availability, white by its own setcolor for Modify.
TEST_P(FrameOnScreen, BackgroundShowsInsideAWhiteBorder) {
    ScratchDir dir;
    write_bytes(dir / "book", stock_of({"ab"}).bytes);
    const Png png = screen_at_last_wait(dir, kToMenu + GetParam().keys);
    ASSERT_EQ(png.width, 640);
    ASSERT_EQ(png.height, 480);
    // One point in the middle and one near the lower right corner, both within the rectangle from
    // 10,10 to 630,470. The second lies close to the border, where a background that covered only
    // part of the frame would show.
    EXPECT_EQ(png.at(320, 300), GetParam().background);
    EXPECT_EQ(png.at(620, 460), GetParam().background);
    // The middle of each of the four sides: left, right, top and bottom.
    for (const auto& [x, y] :
         {std::pair{10, 240}, std::pair{630, 240}, std::pair{320, 10}, std::pair{320, 470}}) {
        EXPECT_EQ(png.at(x, y), 0xFFFFFFu) << "border at " << x << "," << y;
    }
}

// Input ends at the wait to be looked at, so the keys choose the screen: "3\n" stops at the title
// question, and "xy" without Enter stops inside the first new value. Check availability's
// setbkcolor 8 is expected as 555555 and Modify's setbkcolor 6 as AA5500.
INSTANTIATE_TEST_SUITE_P(
    Operations, FrameOnScreen,
    ::testing::Values(OperationScreen{"CheckAvailabilityQuestion", "3\n", 0x555555},
                      OperationScreen{"CheckAvailabilityRecordWait", "3\nab\n", 0x555555},
                      OperationScreen{"ModifyQuestion", "4\n", 0xAA5500},
                      OperationScreen{"ModifyNewValues", "4\nab\n\nxy", 0xAA5500}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- Modify

const std::string kNoAnswer = "n\n";

struct Change {
    const char* name;
    std::vector<std::string> titles;
    std::string searched;
    // Counted from 0, while the authors and copies made by stock_of count from 1.
    std::size_t changed;     // index of the record that must change
    std::string new_values;  // typed after the record's wait
    // All 42 bytes, including the zeros after the strings: the old leftovers must not survive in
    // the changed record, while they must in the others.
    Bytes new_record;
};
class ModifyChange : public ::testing::TestWithParam<Change> {};

TEST_P(ModifyChange, OnlyTheFirstRecordOfTheTitleChangesAndInPlace) {
    const Change& change = GetParam();
    ScratchDir dir;
    Stock stock = stock_of(change.titles);
    // A fragment at the end: nothing may be truncated.
    const Bytes fragment = {0x01, 0x02, 0x03, 0x04, 0x05};
    stock.bytes.insert(stock.bytes.end(), fragment.begin(), fragment.end());
    write_bytes(dir / "book", stock.bytes);
    // The empty line after the searched title answers the record's wait; without it the new values
    // would be taken there.
    const RunResult run = run_bookshop(
        dir.path(), kToMenu + "4\n" + change.searched + "\n\n" + change.new_values + kNoAnswer);
    EXPECT_EQ(run.status, 0);
    // The expected file is the old one with a single record laid over it at changed * kBookSize,
    // for instance offset 42 for index 1. This checks length, order, later records of the same
    // title and the fragment in one comparison.
    Bytes expected = stock.bytes;
    std::copy(change.new_record.begin(), change.new_record.end(),
              expected.begin() + static_cast<std::ptrdiff_t>(change.changed * kBookSize));
    EXPECT_EQ(read_bytes(dir / "book"), expected);
}

// Gives count - 1 titles "other" and then the last one. The count must be at least 1, because
// back() needs an element.
std::vector<std::string> many_titles(std::size_t count, std::string last) {
    std::vector<std::string> titles(count, "other");
    titles.back() = std::move(last);
    return titles;
}

// The 26 letters typed as title and author are cut to 19, leaving one byte of the 20 for the zero,
// and the surplus must not spill into the next value. The record at index 1699 starts at 1699 * 42
// = 71,358, which 16 bits would turn into 5,822, inside another record.
INSTANTIATE_TEST_SUITE_P(
    Stocks, ModifyChange,
    ::testing::Values(
        Change{"FirstOfTwo",
               {"ab", "cd", "ab"},
               "ab",
               0,
               "new auth 9\n",
               record_bytes("new", "auth", 9)},
        Change{"FirstMatchInTheMiddle",
               {"cd", "ab", "ef", "ab", "gh"},
               "ab",
               1,
               "xy z -1\n",
               record_bytes("xy", "z", -1)},
        Change{"LastRecord", {"cd", "ef", "ab"}, "ab", 2, "ab cd 7\n", record_bytes("ab", "cd", 7)},
        Change{"NewTitleIsAnotherRecordsTitle",
               {"ab", "cd"},
               "ab",
               0,
               "cd me 2\n",
               record_bytes("cd", "me", 2)},
        Change{"NewValuesOnSeparateLines", {"ab"}, "ab", 0, "p\nq\n3\n", record_bytes("p", "q", 3)},
        Change{"LongNewValuesAreCut",
               {"ab"},
               "ab",
               0,
               "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 4\n",
               record_bytes("abcdefghijklmnopqrs", "ABCDEFGHIJKLMNOPQRS", 4)},
        // Past offset 65,535: positions must not be kept in 16 bits.
        Change{"RecordBeyondSixtyFourKilobytes", many_titles(1700, "ab"), "ab", 1699, "ab cd 5\n",
               record_bytes("ab", "cd", 5)}),
    [](const auto& info) { return std::string(info.param.name); });

// All three new values come from one typed line, so there is a single formatted read; the author
// and copies questions are still printed, but find their values already waiting. A successful save
// adds no line before the prompt.
TEST(Modify, ScreenShowsTheRecordThenAsksForTheNewValues) {
    ScratchDir dir;
    write_bytes(dir / "book", stock_of({"cd", "ab"}).bytes);
    const RunResult run = run_bookshop(dir.path(), kToMenu + "4\nab\nseen\nxy z 3\n" + kNoAnswer);
    const TraceLines lines = run.trace_lines();
    const auto ends = menu_ends(lines);
    ASSERT_EQ(ends.size(), 1u);
    const TraceLines expected = joined({
        {
            "clearviewport",
            "rectangle 10 10 630 470",
            "setbkcolor 6",
            "setcolor 15",
            "clrscr",
            R"(print "\n")",
            R"(print " Enter book name whose record to be changed  :")",
            R"(readline formatted "ab")",
        },
        record_shown(kModifyLabels, "ab", "by2", 2, "seen"),
        {
            R"(print "\n                 Enter New Values")",
            R"(print "\n\n      Enter the book name  :")",
            R"(readline formatted "xy z 3")",
            R"(print "\n        Enter author name    :")",
            R"(print "\n        Enter no. of copies  :")",
            "settextstyle 7 0 1",
            kPromptLine,
            "fflush",
            R"(readline character "n")",
        },
    });
    EXPECT_EQ(operation_lines(lines, ends[0]), expected);
}

// "AB" differs from "ab" only in letter case and must not match. The prompt's first step directly
// after the typed title shows that neither a record wait nor a question for new values came
// between.
TEST(Modify, TitleThatNoRecordHasChangesNothingAndAsksNothing) {
    ScratchDir dir;
    const Stock stock = stock_of({"ab", "cd"});
    write_bytes(dir / "book", stock.bytes);
    const RunResult run = run_bookshop(dir.path(), kToMenu + "4\nAB\n" + kNoAnswer);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(read_bytes(dir / "book"), stock.bytes);
    const TraceLines lines = run.trace_lines();
    const std::size_t question = index_of(lines, R"(readline formatted "AB")");
    ASSERT_LT(question, lines.size());
    EXPECT_EQ(lines.at(question + 1), "settextstyle 7 0 1");
}

struct BadCopies {
    const char* name;
    std::string typed;  // ends with a good number
    // How often the copies question is printed in all: one for each refused value and one for the
    // accepted one.
    std::size_t prompts;
    std::int16_t stored;
};
class ModifyCopies : public ::testing::TestWithParam<BadCopies> {};

TEST_P(ModifyCopies, AreAskedAgainUntilTheyAreANumber) {
    ScratchDir dir;
    write_bytes(dir / "book", stock_of({"ab"}).bytes);
    const RunResult run =
        run_bookshop(dir.path(), kToMenu + "4\nab\n\nab cd " + GetParam().typed + kNoAnswer);
    // Title and author are typed once, before the refused values, and must still be there when the
    // good number arrives. Comparing the whole file also shows that no refused attempt was stored.
    EXPECT_EQ(read_bytes(dir / "book"), record_bytes("ab", "cd", GetParam().stored));
    EXPECT_EQ(count_of(run.trace_lines(), R"(print "\n        Enter no. of copies  :")"),
              GetParam().prompts);
}

// 40000 and -40000 lie outside the signed 16-bit range of -32768 to 32767 and are refused rather
// than wrapped. 32767 is accepted at the first question, and so are zero and a negative number
// once they are typed.
INSTANTIATE_TEST_SUITE_P(Typings, ModifyCopies,
                         ::testing::Values(BadCopies{"Letter", "x\n8\n", 2, 8},
                                           BadCopies{"TooLarge", "40000\n8\n", 2, 8},
                                           BadCopies{"TooSmall", "-40000\n-8\n", 2, -8},
                                           BadCopies{"TwiceWrong", "x\ny\n0\n", 3, 0},
                                           BadCopies{"RangeEdges", "32767\n", 1, 32767}),
                         [](const auto& info) { return std::string(info.param.name); });

// The three records must follow each other without a gap in the printed text, so a change that
// appended the new record or moved it to another place would fail. The "y" leads back to the menu,
// and the later "n" in Show all gives status 1.
TEST(Modify, ShowAllAfterwardsListsTheChangedRecordWhereTheOldOneStood) {
    ScratchDir dir;
    write_bytes(dir / "book", numbered_stock(3));
    const RunResult run = run_bookshop(dir.path(), kToMenu + "4\nt2\n\nnew au 9\ny\n" + "2\nn\n");
    EXPECT_EQ(run.status, 1);
    const TraceLines lines = run.trace_lines();
    const auto ends = menu_ends(lines);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_NE(printed_text(lines, ends[1], lines.size())
                  .find(shown("t1", "au", 1) + shown("new", "au", 9) + shown("t3", "au", 3)),
              std::string::npos);
}

struct FileSizeLimit {
    const char* name;
    std::size_t bytes;
};
class ModifyFailure : public ::testing::TestWithParam<FileSizeLimit> {};

// The match is the second of two records, bytes 42 to 83. The limit is below the file's present
// size, so the rewrite fails partway, and any bytes already replaced must be put back. Modify
// still reaches its prompt and ends with status 0.
TEST_P(ModifyFailure, IsShownAndTheStockFileKeepsItsRecords) {
    ScratchDir dir;
    // Clean records: putting one back writes zero bytes after its strings.
    Bytes stock = record_bytes("cd", "by1", 1);
    const Bytes found = record_bytes("ab", "by2", 2);
    stock.insert(stock.end(), found.begin(), found.end());
    write_bytes(dir / "book", stock);
    const RunResult run = run_with_file_size_limit(
        dir.path(), kToMenu + "4\nab\n\nxy z 3\n" + kNoAnswer, std::to_string(GetParam().bytes));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(read_bytes(dir / "book"), stock);
    const TraceLines lines = run.trace_lines();
    const std::size_t message =
        index_of(lines, R"(print "\n\t\tRecord not saved: File too large\n")");
    ASSERT_LT(message, lines.size());
    // The message has to come before the prompt, while the operation's screen is still being
    // shown.
    EXPECT_LT(message, index_of(lines, kPromptLine));
}

// The limits let through 0, 8 and 41 bytes of the new record. In the last case only the high byte
// of the copies is refused, so nearly the whole old record has to be restored.
INSTANTIATE_TEST_SUITE_P(
    Limits, ModifyFailure,
    ::testing::Values(FileSizeLimit{"AtTheRecordsStart", kBookSize},
                      // The first bytes of the new record do go out before the write fails.
                      FileSizeLimit{"InsideTheRecord", kBookSize + 8},
                      FileSizeLimit{"OneByteShort", 2 * kBookSize - 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Same dialog without a limit: the message must depend on a failed write and not appear after each
// change.
TEST(Modify, SavedRecordSaysNothing) {
    ScratchDir dir;
    write_bytes(dir / "book", stock_of({"ab"}).bytes);
    const TraceLines lines =
        run_bookshop(dir.path(), kToMenu + "4\nab\n\nxy z 3\n" + kNoAnswer).trace_lines();
    EXPECT_EQ(printed_text(lines, 0, lines.size()).find("not saved"), std::string::npos);
}

}  // namespace
}  // namespace bookshop::testing
