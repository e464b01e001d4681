// The console operations: each writes its trace line and acts on the cells.
#include "screen/console/console.h"

#include <gtest/gtest.h>

#include "tests/support/console_fixture.h"

namespace bookshop::testing {
namespace {

using ConsoleTest = ConsoleFixture;

// Inside the quotes of a traced print, a newline, tab, quote and backslash take their C escapes,
// and a byte without one becomes three octal digits: 0xb0 is 176, written \260. Integers are
// traced as quoted decimal text, just like strings.
TEST_F(ConsoleTest, EveryOperationIsTracedAsCalled) {
    console.clrscr();
    console.gotoxy(55, 25);
    console.textcolor(6);
    console.textbackground(13);
    console.window(10, 10, 40, 11);
    console.print("\n\tEnter \"x\" \\ \x01\xb0");
    console.print(-5);
    console.print(0);
    console.delay(20);
    EXPECT_EQ(trace_text(),
              "clrscr\n"
              "gotoxy 55 25\n"
              "textcolor 6\n"
              "textbackground 13\n"
              "window 10 10 40 11\n"
              "print \"\\n\\tEnter \\\"x\\\" \\\\ \\001\\260\"\n"
              "print \"-5\"\n"
              "print \"0\"\n"
              "delay 20\n");
}

TEST_F(ConsoleTest, PrintWritesStringsAndDecimalIntegersAtTheCursor) {
    console.gotoxy(3, 2);
    console.print("COPIES  :");
    console.print(-1);
    console.print(32767);
    // Nine characters fill columns 3 to 11, "-1" takes 12 and 13, and "32767" takes 14 to 18, with
    // no padding between calls.
    EXPECT_EQ(row_text(2, 1, 20), "..COPIES  :-132767..");
}

TEST_F(ConsoleTest, TheWindowAndCursorOperationsActOnTheCells) {
    console.print("keep");
    console.window(10, 10, 40, 11);
    console.print("in");
    console.gotoxy(30, 2);
    // Window column 30 is screen column 39, so x and y land in 39 and 40. The wrap from row 11
    // scrolls it up to row 10, which pushes "in" out, and z starts the emptied row.
    console.print("xyz");  // wraps at column 40 and scrolls the two-row window
    EXPECT_EQ(row_text(10, 10, 12), "...");
    EXPECT_EQ(row_text(10, 38, 41), ".xy.");
    EXPECT_EQ(row_text(11, 9, 11), ".z.");
    console.clrscr();
    EXPECT_EQ(row_text(11, 10, 40), std::string(31, '.'));
    EXPECT_EQ(row_text(1, 1, 5), "keep.");
    EXPECT_EQ(text.cursor_column(), 10);
    EXPECT_EQ(text.cursor_row(), 10);

    console.textcolor(6);
    console.textbackground(13);
    EXPECT_EQ(text.text_colour(), 6);
    // Only the low three bits survive: 13 is binary 1101, which leaves 101, or 5.
    EXPECT_EQ(text.text_background(), 5);
}

TEST_F(ConsoleTest, DelayShowsTheScreenThenWaits) {
    console.delay(20);
    console.delay(250);
    EXPECT_EQ(display.presented_, 2);
    EXPECT_EQ(display.clock_ms(), 270u);
}

}  // namespace
}  // namespace bookshop::testing
