// The keyboard: typed lines and their echo, formatted and character input, getch.
#include "screen/console/keyboard.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <array>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>

#include <cstddef>
#include <cstdint>
#include <ios>

#include "screen/drawing/psf_font.h"
#include "screen/picture/compose.h"
#include "screen/picture/image.h"
#include "screen/picture/presenter.h"
#include "screen/picture/screen_capture.h"
#include "screen/surface/console_text.h"
#include "screen/surface/frame.h"
#include "screen/surface/program_end.h"
#include "tests/support/console_fixture.h"
#include "tests/support/screen_files.h"
#include "tests/support/scripted_display.h"

namespace bookshop::testing {
namespace {

using namespace std::string_literals;

using KeyboardTest = ConsoleFixture;

// Copies up to the first zero byte, so the field must hold a terminator within its 20 bytes.
std::string word_of(const std::array<char, 20>& field) {
    return std::string(field.data());
}

// Whether the image's cell at screen column and row (from 1) shows `character` as white
// on `background`, or, for `character` 0, only the colour `background` shows there.
::testing::AssertionResult cell_pixels(const Image& image, int column, int row,
                                       std::uint8_t character, std::uint32_t background = 0) {
    // Every pixel of the cell is compared, the glyph's unset pixels against `background` included,
    // so leftovers of an earlier character fail too. The first mismatch ends the search and is
    // reported.
    const PsfFont& font = console_font_8x16();
    for (int y = 0; y < ConsoleText::kCellHeight; ++y) {
        for (int x = 0; x < ConsoleText::kCellWidth; ++x) {
            std::uint32_t expected = background;
            if (character != 0) {
                expected = font.pixel(character, x, y) ? 0xFFFFFF : background;
            }
            // Columns and rows count from 1, pixels from 0: with 8 by 16 cells, column 3, row 2
            // starts at pixel 16,16.
            const int image_x = (column - 1) * ConsoleText::kCellWidth + x;
            const int image_y = (row - 1) * ConsoleText::kCellHeight + y;
            const std::uint32_t shown =
                image[static_cast<std::size_t>(image_y) * kScreenWidth + image_x];
            if (shown != expected) {
                return ::testing::AssertionFailure()
                       << "cell " << column << "," << row << " pixel " << x << "," << y << " is "
                       << std::hex << shown << ", not " << expected;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(KeyboardTest, IntegersReadAsTyped) {
    struct Case {
        std::string typed;
        IntegerRead result;
        std::int16_t value;  // what the target holds afterwards
    };
    // No row reads 1234 as its number, so finding it afterwards shows that a failed read left the
    // target alone.
    constexpr std::int16_t kBefore = 1234;
    // A leading 0 means octal and 0x hexadecimal, as 010 giving 8 shows. The limits are those of
    // 16 signed bits after the sign is applied: 0x8000 is 32768 and too big, while -0x8000 just
    // fits. 0200000 is 65536, which would wrap to 0 if it were merely truncated, and the 40-digit
    // rows overflow wider integers as well. A sign must be followed directly by a digit.
    const Case cases[] = {
        {"010\r", IntegerRead::ok, 8},
        {"0x10\r", IntegerRead::ok, 16},
        {"0X1f\r", IntegerRead::ok, 31},
        {"-5\r", IntegerRead::ok, -5},
        {"+7\r", IntegerRead::ok, 7},
        {"0\r", IntegerRead::ok, 0},
        {" \t 42\r", IntegerRead::ok, 42},
        {"\r\r  \r12\r", IntegerRead::ok, 12},  // empty lines are skipped
        {"32767\r", IntegerRead::ok, 32767},
        {"-32768\r", IntegerRead::ok, -32768},
        {"-0x8000\r", IntegerRead::ok, -32768},
        {"077777\r", IntegerRead::ok, 32767},
        {"32768\r", IntegerRead::out_of_range, kBefore},
        {"-32769\r", IntegerRead::out_of_range, kBefore},
        {"70000\r", IntegerRead::out_of_range, kBefore},
        {"0x8000\r", IntegerRead::out_of_range, kBefore},
        {"0200000\r", IntegerRead::out_of_range, kBefore},
        {std::string(40, '9') + "\r", IntegerRead::out_of_range, kBefore},
        {"-" + std::string(40, '9') + "\r", IntegerRead::out_of_range, kBefore},
        {"0x" + std::string(40, 'f') + "\r", IntegerRead::out_of_range, kBefore},
        {"abc\r", IntegerRead::not_a_number, kBefore},
        {"-\r", IntegerRead::not_a_number, kBefore},
        {"+ 5\r", IntegerRead::not_a_number, kBefore},
        {"x10\r", IntegerRead::not_a_number, kBefore},
    };
    for (const Case& row : cases) {
        // A display and reader of its own keeps one row's pending text from reaching the next.
        ScriptedDisplay keys(row.typed);
        Keyboard reader(text, keys, presenter, trace);
        std::int16_t target = kBefore;
        EXPECT_EQ(reader.read_integer(target), row.result) << row.typed;
        EXPECT_EQ(target, row.value) << row.typed;
        EXPECT_EQ(keys.keys_left(), 0u) << row.typed;
    }
}

TEST_F(KeyboardTest, AFailedIntegerDiscardsTheRestOfItsLineSoTheNextReadTakesFreshInput) {
    // Each line has a number after the part that fails. If the rest of the line were kept, the
    // second read would meet that text instead of 99.
    const char* const failures[] = {"abc 5\r", "70000 6\r", "- 7\r"};
    for (const char* typed : failures) {
        ScriptedDisplay keys(typed + "99\r"s);
        Keyboard reader(text, keys, presenter, trace);
        std::int16_t target = 3;
        EXPECT_NE(reader.read_integer(target), IntegerRead::ok) << typed;
        EXPECT_EQ(target, 3) << typed;
        EXPECT_EQ(reader.read_integer(target), IntegerRead::ok) << typed;
        EXPECT_EQ(target, 99) << typed;
        EXPECT_EQ(keys.keys_left(), 0u) << typed;
    }
}

TEST_F(KeyboardTest, WhatEndsAnIntegerStaysPendingOnTheSameLine) {
    // The leading 0 selects octal, where 9 is no digit, so the first read stops after the 0 and
    // leaves the 9 for the second.
    display.add_keys("09\r");
    std::int16_t target = 1;
    ASSERT_EQ(keyboard.read_integer(target), IntegerRead::ok);
    EXPECT_EQ(target, 0);
    ASSERT_EQ(keyboard.read_integer(target), IntegerRead::ok);  // no new line is typed
    EXPECT_EQ(target, 9);

    // An 0x without a hexadecimal digit after it reads as 0 and gives the x back, so "0xg" yields
    // 0, 'x' and 'g'. In "5abc" the letters end the number and remain as the next word.
    display.add_keys("0x\r0xg\r5abc\r");
    ASSERT_EQ(keyboard.read_integer(target), IntegerRead::ok);
    EXPECT_EQ(target, 0);
    EXPECT_EQ(keyboard.read_character(), 'x');
    ASSERT_EQ(keyboard.read_integer(target), IntegerRead::ok);
    EXPECT_EQ(target, 0);
    EXPECT_EQ(keyboard.read_character(), 'x');
    EXPECT_EQ(keyboard.read_character(), 'g');
    ASSERT_EQ(keyboard.read_integer(target), IntegerRead::ok);
    EXPECT_EQ(target, 5);
    std::array<char, 20> field{};
    keyboard.read_word(field);
    EXPECT_EQ(word_of(field), "abc");
    EXPECT_EQ(display.keys_left(), 0u);
}

TEST_F(KeyboardTest, SeveralWordsOnOneLineAreReadOneAtATime) {
    display.add_keys("  ab\tcd 5 \r");
    std::array<char, 20> name{};
    std::array<char, 20> author{};
    // Filling the field with a letter first proves that read_word itself zeroes the bytes after
    // "ab", not just the one terminator.
    name.fill('Z');
    keyboard.read_word(name);
    keyboard.read_word(author);
    std::int16_t copies = 0;
    ASSERT_EQ(keyboard.read_integer(copies), IntegerRead::ok);
    EXPECT_EQ(word_of(name), "ab");
    EXPECT_EQ(word_of(author), "cd");
    EXPECT_EQ(copies, 5);
    for (std::size_t i = 2; i < name.size(); ++i) {
        EXPECT_EQ(name[i], '\0') << "byte " << i;
    }
    EXPECT_EQ(display.keys_left(), 0u);
}

TEST_F(KeyboardTest, ALongWordIsCutToItsFieldAndItsRestIsNotLeftForTheNextRead) {
    // Of the 40 letters, 19 fit beside the terminator in a 20-byte field; the other 21 are
    // consumed with the word, so the next read starts at "next".
    display.add_keys(std::string(40, 'w') + " next\r");
    std::array<char, 20> field{};
    keyboard.read_word(field);
    EXPECT_EQ(word_of(field), std::string(19, 'w'));
    EXPECT_EQ(field[19], '\0');
    keyboard.read_word(field);
    EXPECT_EQ(word_of(field), "next");

    // Nineteen letters are the longest word that fits without a cut.
    display.add_keys(std::string(19, 'x') + "\r");
    keyboard.read_word(field);
    EXPECT_EQ(word_of(field), std::string(19, 'x'));
}

TEST_F(KeyboardTest, AWordReadWholeKeepsEveryCharacter) {
    display.add_keys("  " + std::string(22, 'w') + " next\r");
    // Without a field argument the word is returned as a string and has no 20-byte limit, so all
    // 22 letters remain.
    EXPECT_EQ(keyboard.read_word(), std::string(22, 'w'));
    EXPECT_EQ(keyboard.read_word(), "next");
}

TEST_F(KeyboardTest, ReadCharacterSkipsBlanksAndLineEnds) {
    display.add_keys(" \r \t q r\r");
    EXPECT_EQ(keyboard.read_character(), 'q');
    EXPECT_EQ(keyboard.read_character(), 'r');
    EXPECT_EQ(display.keys_left(), 0u);
}

TEST_F(KeyboardTest, CharacterInputKeepsTheRestOfItsLineWithTheLineEnd) {
    // The first Enter completes "yes" and the second stays unread on the display until the
    // buffered line has been handed out, its line end included.
    display.add_keys("yes\r\r");
    EXPECT_EQ(keyboard.get_character(), 'y');
    EXPECT_EQ(keyboard.get_character(), 'e');
    EXPECT_EQ(keyboard.get_character(), 's');
    EXPECT_EQ(keyboard.get_character(), '\n');
    EXPECT_EQ(display.keys_left(), 1u);
    EXPECT_EQ(keyboard.get_character(), '\n');  // an empty line is its line end
}

TEST_F(KeyboardTest, TheTwoChannelsKeepSeparateBuffers) {
    // After the 1 is read, " 2" stays pending in the formatted channel. get_character must not see
    // it and asks for a line of its own, whose 'z' in turn stays out of the way of the next
    // read_integer.
    display.add_keys("1 2\r");
    std::int16_t number = 0;
    ASSERT_EQ(keyboard.read_integer(number), IntegerRead::ok);
    EXPECT_EQ(number, 1);

    display.add_keys("yz\r");
    EXPECT_EQ(keyboard.get_character(), 'y');  // a fresh line, not " 2"
    ASSERT_EQ(keyboard.read_integer(number), IntegerRead::ok);
    EXPECT_EQ(number, 2);
    EXPECT_EQ(keyboard.get_character(), 'z');
    EXPECT_EQ(display.keys_left(), 0u);
}

TEST_F(KeyboardTest, FflushEmptiesOnlyTheCharacterChannel) {
    // Both channels hold leftovers before the flush: 'b' and a line end for characters, " 6" for
    // formatted input. Afterwards get_character has to ask for "z", while the 6 can still be read
    // without new typing.
    display.add_keys("ab\r5 6\r");
    EXPECT_EQ(keyboard.get_character(), 'a');
    std::int16_t number = 0;
    ASSERT_EQ(keyboard.read_integer(number), IntegerRead::ok);
    EXPECT_EQ(number, 5);

    keyboard.fflush();
    display.add_keys("z\r");
    EXPECT_EQ(keyboard.get_character(), 'z');
    ASSERT_EQ(keyboard.read_integer(number), IntegerRead::ok);
    EXPECT_EQ(number, 6);
    EXPECT_EQ(display.keys_left(), 0u);
}

TEST_F(KeyboardTest, GetchGivesAnExtendedKeysTwoCodesAndBypassesTheBuffers) {
    // The 8 is already buffered when getch is called, yet getch takes the display's next raw key.
    // Enter therefore arrives as '\r' here, not as the '\n' that get_character gives.
    display.add_keys("7 8\r"s + "\0H"s + "q\r"s);
    std::int16_t number = 0;
    ASSERT_EQ(keyboard.read_integer(number), IntegerRead::ok);
    EXPECT_EQ(keyboard.getch(), 0);
    EXPECT_EQ(keyboard.getch(), 'H');
    EXPECT_EQ(keyboard.getch(), 'q');
    EXPECT_EQ(keyboard.getch(), '\r');
    ASSERT_EQ(keyboard.read_integer(number), IntegerRead::ok);  // still pending
    EXPECT_EQ(number, 8);
}

TEST_F(KeyboardTest, ALineReadDropsTheScanCodeLeftByGetch) {
    // getch returned only the 0 of the pair, so the scan code is still the display's next key.
    // Taken as typing, it would put an H in front of 12 and fail the read; the row check shows it
    // isn't echoed either.
    display.add_keys("\0H"s + "12\r"s);
    EXPECT_EQ(keyboard.getch(), 0);
    std::int16_t number = 0;
    ASSERT_EQ(keyboard.read_integer(number), IntegerRead::ok);
    EXPECT_EQ(number, 12);
    EXPECT_EQ(row_text(1, 1, 3), "12.");

    // Were the drop repeated on every line, the 3 would vanish and the read would give 4.
    display.add_keys("34\r");  // only the one scan code is dropped
    ASSERT_EQ(keyboard.read_integer(number), IntegerRead::ok);
    EXPECT_EQ(number, 34);
}

TEST_F(KeyboardTest, TypedLinesIgnoreExtendedKeysAndControlKeys) {
    struct Case {
        std::string typed;
        std::string line;  // what the character channel then holds
    };
    // A 0 and the scan code after it are skipped as a pair. Otherwise the 8 in "4\0\x08" would
    // erase the 4, and the 13 in "4\0\r" would end the line early. A line holds 126 characters and
    // further ones are lost, so two Backspaces after 130 letters cut the kept 126 to 124, and the
    // k follows those.
    const Case cases[] = {
        {"1\0H2\r"s, "12\n"},
        {"4\0\x08"s + "5\r", "45\n"},  // a scan code that equals Backspace
        {"4\0\r"s + "5\r", "45\n"},    // a scan code that equals Enter
        {"a\x07\x1b\x01z\r", "az\n"},
        {"a\tb\r", "a\tb\n"},
        {"\b\bx\r", "x\n"},
        {"abc\b\bd\r", "ad\n"},
        {std::string(130, 'm') + "\r", std::string(126, 'm') + "\n"},
        {std::string(130, 'm') + "\b\bk\r", std::string(124, 'm') + "k\n"},
    };
    for (const Case& row : cases) {
        ScriptedDisplay keys(row.typed);
        Keyboard reader(text, keys, presenter, trace);
        std::string got;
        // The line end is the last character of a buffered line; asking beyond it would request
        // another line from a display that has run out of keys.
        do {
            got += reader.get_character();
        } while (got.back() != '\n');
        EXPECT_EQ(got, row.line) << row.typed;
        EXPECT_EQ(keys.keys_left(), 0u) << row.typed;
    }
}

TEST_F(KeyboardTest, TypingEchoesAtTheCursorAndEnterStartsANewLine) {
    text.go_to(5, 3);
    display.add_keys("ab\tc\r");
    std::array<char, 20> field{};
    keyboard.read_word(field);
    // Typing starts in column 5, so a and b fill columns 5 and 6. The tab moves on from column 7
    // to the stop at column 9, where the c lands, and leaves the cells between empty.
    EXPECT_EQ(row_text(3, 1, 12), "....ab..c...");
    EXPECT_EQ(text.cursor_column(), 1);
    EXPECT_EQ(text.cursor_row(), 4);
}

TEST_F(KeyboardTest, TheEchoAndItsErasureShowOnTheComposedScreen) {
    constexpr std::uint32_t kRed = 0xAA0000;
    constexpr std::uint32_t kYellow = 0xFFFF55;
    frame.background = 4;
    // With colour 14 in every pixel, a cell without text shows yellow and a cell with text shows
    // the red of background 4, so the two can't be confused.
    std::fill(frame.pixels.begin(), frame.pixels.end(), 14);  // graphics under every cell
    text.go_to(3, 2);
    // The x lands in column 3 and the y in column 4. Backspace frees column 4 again and the z
    // takes it, so columns 2 and 5 hold no letter at the end.
    display.add_keys("xy\bz\r");
    static_cast<void>(keyboard.get_character());
    const Image image = compose(frame, text);
    EXPECT_TRUE(cell_pixels(image, 3, 2, 'x', kRed));  // on the background, over the graphics
    EXPECT_TRUE(cell_pixels(image, 4, 2, 'z', kRed));
    EXPECT_TRUE(cell_pixels(image, 5, 2, 0, kYellow));  // the erased 'y' lets the graphics show
    EXPECT_TRUE(cell_pixels(image, 2, 2, 0, kYellow));
}

TEST_F(KeyboardTest, BackspaceErasesOnScreenButNotBeforeTheLine) {
    text.go_to(3, 1);
    text.write("Q:");
    // The first two Backspaces remove b and a; the third finds the line empty and must leave the
    // prompt's colon alone, so the c lands right after it.
    display.add_keys("ab\b\b\bc\r");
    static_cast<void>(keyboard.get_character());
    EXPECT_EQ(row_text(1, 1, 8), "..Q:c...");
}

TEST_F(KeyboardTest, BackspaceUndoesATabAndAWrap) {
    struct Case {
        int window_left, window_right;
        int column;                         // where typing starts, relative to the window
        std::string typed;                  // ends without Enter: the screen is checked mid-line
        int expected_column, expected_row;  // screen column and row
    };
    // Backspace returns to where the character began, even across a row. From column 79, "ab"
    // fills the row and wraps the cursor to row 2, and Backspace brings it back to column 80 of
    // row 1. In the window from 10 to 40, column 25 is screen column 34; a tab there passes the
    // right edge and wraps to screen column 10 of row 2, which is where undoing a second tab ends.
    const Case cases[] = {
        {1, 80, 3, "\t\b", 3, 1},    {1, 80, 3, "x\t\b", 4, 1},     {1, 80, 79, "\t\b", 79, 1},
        {1, 80, 79, "ab\b", 80, 1},  {1, 80, 79, "abc\b\b", 80, 1}, {1, 80, 75, "\t\t\b", 1, 2},
        {10, 40, 25, "\t\b", 34, 1}, {10, 40, 25, "\t\t\b", 10, 2},
    };
    for (const Case& row : cases) {
        ConsoleText cells;
        ScriptedDisplay keys(row.typed);
        Keyboard reader(cells, keys, presenter, trace);
        // The window comes first because go_to counts columns from the window's left edge.
        cells.set_window(row.window_left, 1, row.window_right, 25);
        cells.go_to(row.column, 1);
        // Without an Enter the read runs out of keys and throws, which leaves the cursor exactly
        // where the last Backspace put it.
        EXPECT_THROW(static_cast<void>(reader.get_character()), ProgramEnd);
        EXPECT_EQ(cells.cursor_column(), row.expected_column) << row.column << " " << row.typed;
        EXPECT_EQ(cells.cursor_row(), row.expected_row) << row.column << " " << row.typed;
    }
}

TEST_F(KeyboardTest, TypingPastTheBottomRowScrollsTheWindow) {
    text.go_to(55, 25);
    display.add_keys("6\r");
    std::int16_t choice = 0;
    ASSERT_EQ(keyboard.read_integer(choice), IntegerRead::ok);
    EXPECT_EQ(text.cell(55, 24).character, '6');  // Enter's line feed scrolled it up
    EXPECT_EQ(text.cursor_row(), 25);
}

TEST_F(KeyboardTest, EveryAskIsTraced) {
    // A line gives one trace entry however many keys it took, without its line end and with tabs
    // and quotes escaped. getch gives one entry per call with the code in decimal, so 'K' appears
    // as 75.
    display.add_keys("a\tb\"\r"s + "y\r"s + "\0K"s);
    std::array<char, 20> field{};
    keyboard.read_word(field);
    static_cast<void>(keyboard.get_character());
    keyboard.fflush();
    EXPECT_EQ(keyboard.getch(), 0);
    EXPECT_EQ(keyboard.getch(), 'K');
    EXPECT_EQ(trace_text(),
              "readline formatted \"a\\tb\\\"\"\n"
              "readline character \"y\"\n"
              "fflush\n"
              "getch 0\n"
              "getch 75\n");
}

// A window shows each echo as it is typed; screenshots come once per ask.
TEST_F(KeyboardTest, TheScreenIsShownAtEveryAskAndAfterEveryKeyThatChangesIt) {
    // The process id in the name keeps test processes running at the same time from counting each
    // other's screenshots.
    const std::filesystem::path screens =
        std::filesystem::temp_directory_path() /
        ("bookshop-keyboard-screens-" + std::to_string(::getpid()));
    std::filesystem::create_directories(screens);
    ScreenCapture numbered(CaptureSettings{std::nullopt, screens.string(), std::nullopt},
                           testing::door_files());
    // The same scripted display supplies the keys and receives the pictures, so `presented_`
    // counts every show that typing causes.
    Presenter showing(frame, text, drawn, borders, display, numbered);
    Keyboard reader(text, display, showing, trace);

    // The ask, 'a', 'b' and two Backspaces are shown; the extended key, the bell and
    // Backspace on an empty line change nothing.
    display.add_keys("ab\b\0H\x07\b\b\r"s);
    // Enter adds no show of its own: the ask and four changing keys make 5, and the last picture
    // is the one after the second Backspace.
    static_cast<void>(reader.get_character());
    EXPECT_EQ(display.presented_, 5);
    EXPECT_TRUE(cell_pixels(display.last_image_, 1, 1, 0));  // the last show: 'a' erased

    // Each getch shows the screen once, which takes the count from 5 to 7. The H stays unread.
    display.add_keys("z"s + "\0H"s);
    EXPECT_EQ(reader.getch(), 'z');
    EXPECT_EQ(reader.getch(), 0);
    EXPECT_EQ(display.presented_, 7);

    // Seven shows leave three files: the four pictures drawn for keys within the line aren't
    // saved.
    const auto saved = std::distance(std::filesystem::directory_iterator(screens),
                                     std::filesystem::directory_iterator());
    EXPECT_EQ(saved, 3);  // one line and two getch
    std::filesystem::remove_all(screens);
}

TEST_F(KeyboardTest, EndedInputEndsTheProgramWithStatusThree) {
    // The digits form a valid number, but without Enter the line is never complete, so the end of
    // input must win over handing back 12.
    display.add_keys("12");
    std::int16_t number = 0;
    // The exception is caught by hand because its status is checked as well as its type.
    try {
        static_cast<void>(keyboard.read_integer(number));
        FAIL() << "the read returned without Enter";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, 3);
    }
}

}  // namespace
}  // namespace bookshop::testing
