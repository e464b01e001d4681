// The console's cells: output at the cursor, tabs, wrapping, scrolling and the text window.
#include "screen/surface/console_text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace bookshop {
namespace {

// Takes the row first, while cell() takes the column first. Both column limits are inclusive. An
// unwritten cell shows as a dot, so test texts avoid dots of their own.
std::string row_text(const ConsoleText& text, int row, int first_column, int last_column) {
    std::string shown;
    for (int column = first_column; column <= last_column; ++column) {
        const TextCell& cell = text.cell(column, row);
        shown += cell.written ? static_cast<char>(cell.character) : '.';
    }
    return shown;
}

TEST(ConsoleText, StartsWithTheFullWidthWindowOfTwentyFiveRows) {
    ConsoleText text;
    EXPECT_EQ(text.window_left(), 1);
    EXPECT_EQ(text.window_top(), 1);
    EXPECT_EQ(text.window_right(), 80);
    EXPECT_EQ(text.window_bottom(), 25);
    EXPECT_EQ(text.cursor_column(), 1);
    EXPECT_EQ(text.cursor_row(), 1);
    // Cells exist down to row 30 although the default window ends at row 25, and a fresh screen
    // has them unwritten.
    EXPECT_FALSE(text.cell(80, 30).written);
}

TEST(ConsoleText, WritesBytesAtTheCursorAndIgnoresControlBytes) {
    ConsoleText text;
    text.go_to(5, 3);
    // The literal is split because a hex escape takes in as many hex digits as follow: "\x07b"
    // would be the single byte 0x7b. Bytes 0x07 and 0x1b take no cell and do not move the cursor,
    // while 0xb0 and 0x7f each fill one.
    text.write(
        "a\x07"
        "b\x1b\xb0\x7f");
    EXPECT_EQ(row_text(text, 3, 4, 9), ".ab\xb0\x7f.");
    EXPECT_EQ(text.cursor_column(), 9);
    EXPECT_EQ(text.cursor_row(), 3);
}

// Long runs are copied eight bytes at a time: a control byte anywhere in them, and bytes
// next to the limit of 32 or from 0x80 up, must come out as they do byte by byte.
TEST(ConsoleText, ControlBytesAnywhereInALongRunAreSkippedAndEveryOtherByteWritten) {
    // These are 21 bytes, 22 with the control byte, so a run has two full groups of eight and a
    // remainder. Moving the control byte through each position puts it in both groups and in the
    // tail.
    const std::string printable = std::string(" !~\x7f\x80\xa0\xff") + "abcdefghijklmn";
    for (const char control : {'\x00', '\x01', '\x07', '\x1b', '\x1f'}) {
        for (std::size_t at = 0; at <= printable.size(); ++at) {
            ConsoleText text;
            // Adding the control as a char keeps even a zero byte inside the string, so write()
            // has to go by the length and not stop at a terminator.
            text.write(printable.substr(0, at) + control + printable.substr(at));
            EXPECT_EQ(row_text(text, 1, 1, static_cast<int>(printable.size()) + 1), printable + ".")
                << "control byte " << static_cast<int>(control) << " at " << at;
            EXPECT_EQ(text.cursor_column(), static_cast<int>(printable.size()) + 1);
        }
    }
}

TEST(ConsoleText, LineFeedAndCarriageReturnGoToTheWindowsLeftColumn) {
    ConsoleText text;
    text.set_window(10, 5, 20, 8);
    // The line feed also returns to column 10, so "cd" starts there. The carriage return stays on
    // row 6, and X replaces c while d remains.
    text.write("ab\ncd\rX");
    EXPECT_EQ(row_text(text, 5, 10, 12), "ab.");
    EXPECT_EQ(row_text(text, 6, 10, 12), "Xd.");
    EXPECT_EQ(text.cursor_column(), 11);
    EXPECT_EQ(text.cursor_row(), 6);
}

TEST(ConsoleText, TabsStopAtEveryEighthColumnOfTheWindow) {
    struct Case {
        int window_left, window_right, from_column;  // from_column relative to the window
        int expected_column, expected_row;           // screen column and row
    };
    // Stops are counted from the window's left edge: 1, 9, 17 and so on. From column 3 of the
    // window at 10 the next stop is 9, screen column 18. When the stop lies past the right edge,
    // the cursor goes to the start of the next row: from 25 it would be 33, but the window is 31
    // wide.
    const Case cases[] = {
        {1, 80, 1, 9, 1},   {1, 80, 8, 9, 1},   {1, 80, 9, 17, 1},
        {1, 80, 72, 73, 1}, {1, 80, 73, 1, 2},  {1, 80, 80, 1, 2},
        {10, 40, 1, 18, 1}, {10, 40, 3, 18, 1}, {10, 40, 25, 10, 2},
    };
    for (const Case& row : cases) {
        ConsoleText text;
        text.set_window(row.window_left, 1, row.window_right, 25);
        text.go_to(row.from_column, 1);
        text.write("\t");
        EXPECT_EQ(text.cursor_column(), row.expected_column)
            << "window from " << row.window_left << ", tab at " << row.from_column;
        EXPECT_EQ(text.cursor_row(), row.expected_row)
            << "window from " << row.window_left << ", tab at " << row.from_column;
        EXPECT_EQ(row_text(text, 1, 1, 80), std::string(80, '.')) << "a tab writes no cell";
    }
}

TEST(ConsoleText, WrapsAtTheWindowsRightEdge) {
    ConsoleText text;
    text.set_window(10, 2, 14, 5);
    // The window is five columns wide, so "abcde" fills row 2, and f and g take columns 10 and 11
    // of row 3.
    text.write("abcdefg");
    EXPECT_EQ(row_text(text, 2, 9, 15), ".abcde.");
    EXPECT_EQ(row_text(text, 3, 9, 15), ".fg....");
    EXPECT_EQ(text.cursor_column(), 12);
    EXPECT_EQ(text.cursor_row(), 3);
}

TEST(ConsoleText, FillingTheLastColumnMovesTheCursorToTheNextLine) {
    ConsoleText text;
    text.go_to(79, 1);
    // The wrap happens as soon as column 80 is filled, not when the next byte arrives.
    text.write("ab");
    EXPECT_EQ(text.cursor_column(), 1);
    EXPECT_EQ(text.cursor_row(), 2);
}

TEST(ConsoleText, PassingTheLastRowScrollsOnlyTheWindow) {
    ConsoleText text;
    text.go_to(1, 4);
    text.write("outside below");
    text.set_window(3, 1, 6, 3);
    text.write("1\n2\n3\n4");
    EXPECT_EQ(row_text(text, 1, 1, 8), "..2.....");
    EXPECT_EQ(row_text(text, 2, 1, 8), "..3.....");
    EXPECT_EQ(row_text(text, 3, 1, 8), "..4.....");
    EXPECT_EQ(row_text(text, 4, 1, 8), "outside ");
    EXPECT_EQ(text.cursor_column(), 4);
    EXPECT_EQ(text.cursor_row(), 3);
}

TEST(ConsoleText, WritingTheBottomRightCellScrollsTheDefaultWindow) {
    ConsoleText text;
    text.go_to(80, 25);
    // Because the wrap is immediate, filling the last cell already scrolls: z moves up to row 24
    // and the cursor waits on an empty row 25.
    text.write("z");
    EXPECT_EQ(text.cell(80, 24).character, 'z');
    EXPECT_FALSE(text.cell(80, 25).written);
    EXPECT_EQ(text.cursor_column(), 1);
    EXPECT_EQ(text.cursor_row(), 25);
}

TEST(ConsoleText, EraseBackClearsTheCellBeforeTheCursor) {
    ConsoleText text;
    text.set_window(10, 5, 20, 8);
    text.write("ab");
    text.erase_back();
    EXPECT_EQ(row_text(text, 5, 10, 12), "a..");
    EXPECT_EQ(text.cursor_column(), 11);

    // From the left edge: back to the previous row's right edge.
    text.go_to(11, 1);
    // Window column 11 is screen column 20, the right edge. The q must be there first, or its
    // removal from the previous row could not be seen.
    text.write("q");
    text.go_to(1, 2);
    text.erase_back();
    EXPECT_FALSE(text.cell(20, 5).written);
    EXPECT_EQ(text.cursor_column(), 20);
    EXPECT_EQ(text.cursor_row(), 5);

    // At the window's top-left corner there is nothing before.
    text.go_to(1, 1);
    // With no earlier cell to go to, the call changes nothing: the a under the cursor is kept, not
    // erased.
    text.erase_back();
    EXPECT_TRUE(text.cell(10, 5).written);
    EXPECT_EQ(text.cursor_column(), 10);
    EXPECT_EQ(text.cursor_row(), 5);
}

TEST(ConsoleText, ClearWindowClearsOnlyTheWindowAndHomesTheCursor) {
    ConsoleText text;
    // 240 bytes fill rows 1 to 3 exactly, giving the window written neighbours on its left, right
    // and below.
    text.write(std::string(80 * 3, 'x'));
    text.set_window(2, 1, 3, 2);
    // Moves the cursor off the window's first cell, so that homing it to column 2, row 1 is a
    // visible change.
    text.go_to(2, 2);
    text.clear_window();
    EXPECT_EQ(row_text(text, 1, 1, 4), "x..x");
    EXPECT_EQ(row_text(text, 2, 1, 4), "x..x");
    EXPECT_EQ(row_text(text, 3, 1, 4), "xxxx");
    EXPECT_EQ(text.cursor_column(), 2);
    EXPECT_EQ(text.cursor_row(), 1);
}

// Full-width rows lie one after another, and are scrolled and cleared as one block.
TEST(ConsoleText, FullWidthWindowsScrollAndClearOnlyTheirOwnRows) {
    ConsoleText text;
    for (int row = 1; row <= 7; ++row) {
        text.go_to(1, row);
        // Each row is filled with its own digit, so a row that moves or is cleared by mistake can
        // be recognised. The wrap after row 7 only reaches row 8 and scrolls nothing.
        text.write(std::string(80, static_cast<char>('0' + row)));
    }
    text.set_window(1, 3, 80, 5);
    // Setting the window puts the cursor on row 3. Two line feeds reach row 5 and the third
    // scrolls once, so the 4s and 5s move up a row and "last" starts the blank one.
    text.write("\n\n\nlast");
    EXPECT_EQ(row_text(text, 2, 1, 80), std::string(80, '2'));
    EXPECT_EQ(row_text(text, 3, 1, 80), std::string(80, '4'));
    EXPECT_EQ(row_text(text, 4, 1, 80), std::string(80, '5'));
    EXPECT_EQ(row_text(text, 5, 1, 80), "last" + std::string(76, '.'));
    EXPECT_EQ(row_text(text, 6, 1, 80), std::string(80, '6'));

    text.clear_window();
    EXPECT_EQ(row_text(text, 2, 1, 80), std::string(80, '2'));
    for (int row = 3; row <= 5; ++row) {
        EXPECT_EQ(row_text(text, row, 1, 80), std::string(80, '.')) << "row " << row;
    }
    EXPECT_EQ(row_text(text, 6, 1, 80), std::string(80, '6'));
}

TEST(ConsoleText, ClearAllClearsEveryCellAndKeepsTheCursor) {
    ConsoleText text;
    text.go_to(1, 25);
    text.write("bottom");
    // This window lies wholly below row 25, so the clearing has to reach text outside the current
    // window as well as inside it. The 24 characters leave the cursor in column 25, where it must
    // remain.
    text.set_window(1, 26, 80, 30);
    text.write("below the default window");
    text.clear_all();
    EXPECT_EQ(row_text(text, 25, 1, 80), std::string(80, '.'));
    EXPECT_EQ(row_text(text, 26, 1, 80), std::string(80, '.'));
    EXPECT_EQ(text.cursor_column(), 25);
    EXPECT_EQ(text.cursor_row(), 26);
}

TEST(ConsoleText, InvalidWindowsAreIgnored) {
    struct Case {
        int left, top, right, bottom;
    };
    // In order: left and top of zero, right past 80, bottom past 30, right before left, bottom
    // before top, and negative corners. A refused window also leaves the cursor at 7, whereas an
    // accepted one moves it to its top-left cell.
    const Case invalid[] = {
        {0, 1, 80, 25}, {1, 0, 80, 25}, {1, 1, 81, 25}, {1, 1, 80, 31},
        {10, 5, 9, 6},  {10, 6, 20, 5}, {-3, -3, 5, 5},
    };
    for (const Case& row : invalid) {
        ConsoleText text;
        text.go_to(7, 7);
        text.set_window(row.left, row.top, row.right, row.bottom);
        EXPECT_EQ(text.window_left(), 1) << row.left << " " << row.top;
        EXPECT_EQ(text.window_right(), 80) << row.left << " " << row.top;
        EXPECT_EQ(text.window_bottom(), 25) << row.left << " " << row.top;
        EXPECT_EQ(text.cursor_column(), 7) << row.left << " " << row.top;
    }

    ConsoleText text;
    text.set_window(10, 10, 10, 10);  // a single cell is a window
    EXPECT_EQ(text.cursor_column(), 10);
    EXPECT_EQ(text.cursor_row(), 10);
}

TEST(ConsoleText, GoToIsRelativeToTheWindowAndIgnoresPlacesOutsideIt) {
    struct Case {
        int column, row;
        int expected_column, expected_row;
    };
    // Window column 31 is screen column 40, since 10 + 31 - 1 = 40. A place outside is not clamped
    // to the nearest edge: the cursor stays where go_to(3, 2) put it, at 12, 11.
    const Case cases[] = {
        {1, 1, 10, 10}, {31, 2, 40, 11}, {5, 2, 14, 11},                   // inside
        {0, 1, 12, 11}, {1, 0, 12, 11},  {32, 1, 12, 11}, {1, 3, 12, 11},  // outside
    };
    for (const Case& row : cases) {
        ConsoleText text;
        text.set_window(10, 10, 40, 11);
        text.go_to(3, 2);
        text.go_to(row.column, row.row);
        EXPECT_EQ(text.cursor_column(), row.expected_column) << row.column << "," << row.row;
        EXPECT_EQ(text.cursor_row(), row.expected_row) << row.column << "," << row.row;
    }
}

TEST(ConsoleText, TextBackgroundKeepsTheLowThreeBits) {
    ConsoleText text;
    // The background loses bit 3, so 13 becomes 5, while the text colour keeps it and 14 stays 14.
    text.set_text_background(13);
    text.set_text_colour(14);
    EXPECT_EQ(text.text_background(), 5);
    EXPECT_EQ(text.text_colour(), 14);
}

}  // namespace
}  // namespace bookshop
