// The console on the program's own screen: typed text echoes in the cells it should.
#include <gtest/gtest.h>

#include <cstdint>
#include <ios>
#include <string>
#include <string_view>

#include "screen/drawing/psf_font.h"
#include "tests/support/program_run.h"

namespace bookshop::testing {
namespace {

using namespace std::string_literals;

constexpr std::uint32_t kInk = 0xFFFFFF;
constexpr std::uint32_t kMenuGreen = 0x00AA00;
constexpr std::uint32_t kBuyRed = 0xAA0000;

// Whether the cell at screen column and row (from 1) shows `character` in the console's look:
// white on the screen's background colour.
::testing::AssertionResult cell_shows(const Png& screen, int column, int row, char character,
                                      std::uint32_t background) {
    const PsfFont& font = console_font_8x16();
    const int left = (column - 1) * 8;
    const int top = (row - 1) * 16;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool ink = font.pixel(static_cast<std::uint8_t>(character), x, y);
            const std::uint32_t shown = screen.at(left + x, top + y);
            if (shown != (ink ? kInk : background)) {
                return ::testing::AssertionFailure()
                       << "cell " << column << "," << row << " is not '" << character << "': pixel "
                       << x << "," << y << " is " << std::hex << shown;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult cells_show(const Png& screen, int column, int row, std::string_view text,
                                      std::uint32_t background) {
    for (const char character : text) {
        if (auto shown = cell_shows(screen, column++, row, character, background); !shown) {
            return shown;
        }
    }
    return ::testing::AssertionSuccess();
}

// Whether the cell shows no text: only the background colour, where nothing else is drawn.
bool shows_no_text(const Png& screen, int column, int row, std::uint32_t background) {
    return static_cast<bool>(cell_shows(screen, column, row, ' ', background));
}

struct FinalScreen {
    int status;
    Png screen;
};

// Runs the program until its input ends and returns the last screen.
FinalScreen run_to_end(const std::string& keys) {
    ScratchDir dir;
    const std::string screenshot = (dir / "end.png").string();
    RunOptions options;
    options.env["BOOKSHOP_SCREENSHOT"] = screenshot;
    const RunResult run = run_bookshop(dir.path(), keys, options);
    return {run.status, read_png(screenshot)};
}

// Buy's first question: after "\n\n\n\t\tEnter Name Of Book  :\t" the cursor is at
// column 41 of row 5 (the text window starts at the top-left after clrscr).
constexpr int kBookPromptRow = 5;
constexpr int kBookAnswerColumn = 41;

TEST(ConsoleScreen, TheMenuChoiceEchoesWhereTheCursorWasPlaced) {
    const FinalScreen run = run_to_end(kToMenu + "12");  // input ends before Enter
    EXPECT_EQ(run.status, 3);
    EXPECT_TRUE(cells_show(run.screen, 55, 25, "12", kMenuGreen));
    EXPECT_TRUE(shows_no_text(run.screen, 57, 25, kMenuGreen));
    EXPECT_TRUE(shows_no_text(run.screen, 54, 25, kMenuGreen));
}

TEST(ConsoleScreen, BuysAnswersEchoAfterItsPrompt) {
    const FinalScreen run = run_to_end(kToMenu + "1\nab cd 5\n");  // ends at Buy's silent wait
    EXPECT_TRUE(cells_show(run.screen, 17, kBookPromptRow, "Enter Name Of Book  :", kBuyRed));
    EXPECT_TRUE(shows_no_text(run.screen, 38, kBookPromptRow, kBuyRed));  // the tab's gap
    EXPECT_TRUE(cells_show(run.screen, kBookAnswerColumn, kBookPromptRow, "ab cd 5", kBuyRed));
    EXPECT_TRUE(shows_no_text(run.screen, kBookAnswerColumn + 7, kBookPromptRow, kBuyRed));
    // The menu's echoed choice went with the menu's cells.
    EXPECT_TRUE(shows_no_text(run.screen, 55, 24, kBuyRed));
}

TEST(ConsoleScreen, ATabTypedInALineMovesTheEchoToTheNextTabStop) {
    const FinalScreen run = run_to_end(kToMenu + "1\nab\tcd 5\n");
    EXPECT_TRUE(cells_show(run.screen, kBookAnswerColumn, kBookPromptRow, "ab", kBuyRed));
    for (int column = kBookAnswerColumn + 2; column < 49; ++column) {
        EXPECT_TRUE(shows_no_text(run.screen, column, kBookPromptRow, kBuyRed)) << column;
    }
    EXPECT_TRUE(cells_show(run.screen, 49, kBookPromptRow, "cd 5", kBuyRed));
}

// Keys that must leave exactly the screen that typing "ab cd 5" leaves.
TEST(ConsoleScreen, EditedAndExtendedKeysLeaveTheScreenOfThePlainLine) {
    const FinalScreen plain = run_to_end(kToMenu + "1\nab cd 5\n");
    const std::string edited[] = {
        "abx\b cd 5\n",        // Backspace erases on screen
        "\b\b\bab cd 5\n",     // nothing to erase: the prompt stays
        "xyz\b\b\bab cd 5\n",  // back to the line's start
        "a\0Hb cd 5\n"s,       // an extended key inside a line
        "a\0\bb cd 5\n"s,      // its scan code is not taken as Backspace
        "ab cd 5\a\x1b\n",     // control keys are not echoed
    };
    for (const std::string& typed : edited) {
        const FinalScreen run = run_to_end(kToMenu + "1\n" + typed);
        EXPECT_EQ(run.screen.pixels, plain.screen.pixels) << ::testing::PrintToString(typed);
    }
}

}  // namespace
}  // namespace bookshop::testing
