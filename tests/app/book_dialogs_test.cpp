// The book record's dialogs, getdata and show, over a scripted console.
#include "app/book_dialogs.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "records/book.h"
#include "screen/console/keyboard.h"
#include "tests/support/console_fixture.h"
#include "tests/support/trace_reading.h"

namespace bookshop::testing {
namespace {

// The record dialogs over a scripted console; what they print is read back from the trace.
class BookDialog : public ConsoleFixture {
  protected:
    // Reads the trace from its first line, so the text of several show calls comes back joined.
    std::string printed() const {
        const TraceLines lines = trace_lines();
        return printed_text(lines, 0, lines.size());
    }
};

TEST_F(BookDialog, ShowRunsRecordsTogetherWithNoLineFeedAfterTheCopies) {
    book first;
    set_field(first.name, "ab");
    set_field(first.author, "cd");
    first.a = 5;
    book second;
    set_field(second.name, "ef");
    set_field(second.author, "gh");
    second.a = -1;
    show(first, console);
    show(second, console);
    EXPECT_EQ(printed(),
              "BOOK      :ab\nAUTHOR  :cd\nCOPIES  :5BOOK      :ef\nAUTHOR  :gh\nCOPIES  :-1");
    // Five rows hold both records. "COPIES  :5" ends without a line feed, so the second record's
    // first line starts ten characters into row 3.
    EXPECT_EQ(row_text(1, 1, 16), "BOOK      :ab...");
    EXPECT_EQ(row_text(3, 1, 28), "COPIES  :5BOOK      :ef.....");
    EXPECT_EQ(row_text(5, 1, 12), "COPIES  :-1.");
}

TEST_F(BookDialog, GetdataPrintsItsPromptsInOrder) {
    // One line answers all three questions, so the trace below has a single readline and the later
    // two prompts follow without another.
    display.add_keys("ab cd 5\r");
    book record;
    getdata(record, console, keyboard);
    const TraceLines lines = trace_lines();
    const TraceLines expected = {
        R"(print "\n\"        \"ENTER DETAILS ABOUT BOOK U WANT TO PURCHASE\" :\"")",
        R"(print "\n\n\n\t\tEnter Name Of Book  :\t")",
        R"(readline formatted "ab cd 5")",
        R"(print "\n\t\tEnter Name Of Author    :\t")",
        "fflush",
        R"(print "\n\t\tEnter No. Of Copies  :\t")",
    };
    EXPECT_EQ(lines, expected);
}

struct DialogCase {
    std::string keys;
    std::string name;
    std::string author;
    std::int16_t copies;
    // One, plus one for each answer refused as copies.
    int copies_prompts;
};

TEST_F(BookDialog, GetdataReadsWordsAndAsksAgainForCopiesThatAreNoNumber) {
    // In the sixth case -32769 is out of range and x is no number, so the third prompt gets 32767.
    // In the last, 26 letters are cut to the 19 a field holds.
    const std::vector<DialogCase> cases = {
        {"ab cd 5\r", "ab", "cd", 5, 1},
        {"ab\rcd\r5\r", "ab", "cd", 5, 1},
        {"  ab \r\r cd  \r  -1\r", "ab", "cd", -1, 1},
        {"ab cd abc\r7\r", "ab", "cd", 7, 2},
        {"ab cd 70000\r-32768\r", "ab", "cd", -32768, 2},
        {"ab cd -32769\rx\r32767\r", "ab", "cd", 32767, 3},
        {"abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 3\r", "abcdefghijklmnopqrs",
         "ABCDEFGHIJKLMNOPQRS", 3, 1},
    };
    for (const DialogCase& each : cases) {
        SCOPED_TRACE(each.keys);
        // Each case gets its own keys and keyboard, so unread input cannot reach the next one. The
        // console and trace are shared, hence the line count taken before the call.
        ScriptedDisplay keys(each.keys);
        Keyboard case_keyboard{text, keys, presenter, trace};
        const std::size_t lines_before = trace_lines().size();
        book record;
        // No case expects 99, so a getdata that left the copies unset would fail.
        record.a = 99;
        getdata(record, console, case_keyboard);
        EXPECT_EQ(field_text(record.name), each.name);
        EXPECT_EQ(field_text(record.author), each.author);
        EXPECT_EQ(record.a, each.copies);
        // Every key must be used up, which shows that no typed line was left unread.
        EXPECT_EQ(keys.keys_left(), 0u);
        const TraceLines lines = trace_lines();
        EXPECT_EQ(count_of(slice(lines, lines_before, lines.size()),
                           R"(print "\n\t\tEnter No. Of Copies  :\t")"),
                  static_cast<std::size_t>(each.copies_prompts));
    }
}

}  // namespace
}  // namespace bookshop::testing
