// The ways of ending, and the question and farewell screens of Exit.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "tests/support/named_row.h"
#include "tests/support/program_run.h"
#include "tests/support/trace_reading.h"

namespace bookshop::testing {
namespace {

using testing::PrintTo;

// Plays the program to each of its endings and checks the exit status, the trace and the pictures
// of the two Exit screens. Answering the exit question or declining to go on in Show all gives 1,
// declining in Buy gives 0, and input that runs out gives 3 without closing the graphics. Exit
// itself takes two keys, one for the question and one for the farewell, so key strings that go all
// the way through it carry both.
struct Ending {
    const char* name;
    std::string keys;  // after the first menu
    int status;
    bool closes_graphics;
};
class WaysOfEnding : public ::testing::TestWithParam<Ending> {};

TEST_P(WaysOfEnding, EndWithTheirStatus) {
    const Ending& ending = GetParam();
    ScratchDir dir;
    const RunResult run = run_bookshop(dir.path(), kToMenu + ending.keys);
    EXPECT_EQ(run.status, ending.status);
    const TraceLines lines = run.trace_lines();
    ASSERT_FALSE(lines.empty());
    // Two checks together: the first wants closegraph as the last step, the second wants it once,
    // so an early or repeated close fails too.
    EXPECT_EQ(lines.back() == "closegraph", ending.closes_graphics) << lines.back();
    EXPECT_EQ(count_of(lines, "closegraph"), ending.closes_graphics ? 1u : 0u);
}

// Show all passes over blank lines and spaces before its answer and takes a capital N. In Buy a
// bare Enter ends the program just as "n" does. The last three rows stop supplying keys at the
// menu, at the exit question and in the middle of Buy's typing.
INSTANTIATE_TEST_SUITE_P(Paths, WaysOfEnding,
                         ::testing::Values(Ending{"Exit", "6\nxx", 1, true},
                                           Ending{"ShowAllNo", "2\nn\n", 1, true},
                                           Ending{"ShowAllNoAfterBlanks", "2\n\n  N\n", 1, true},
                                           Ending{"BuyNo", "1\nab cd 5\n n\n", 0, true},
                                           Ending{"BuyAnswerEnter", "1\nab cd 5\n \n", 0, true},
                                           Ending{"InputEndsAtMenu", "", 3, false},
                                           Ending{"InputEndsAtExitQuestion", "6\n", 3, false},
                                           Ending{"InputEndsInBuy", "1\nab\n", 3, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WaysOfEnding, EndedInputIsSaidOnStandardError) {
    ScratchDir dir;
    const RunResult run = run_bookshop(dir.path(), kToMenu);
    EXPECT_NE(run.err.find("keyboard input ended"), std::string::npos) << run.err;
}

TEST(ExitScreens, QuestionThenFarewellThenClose) {
    ScratchDir dir;
    // Two different keys, so that the trace tells which wait took which: 97 is the "a" at the
    // question, 98 the "b" at the farewell.
    const RunResult run = run_bookshop(dir.path(), kToMenu + "6\nab");
    ASSERT_EQ(run.status, 1);
    const TraceLines lines = run.trace_lines();
    const auto ends = menu_ends(lines);
    ASSERT_EQ(ends.size(), 1u);
    // In both screens the rectangle comes before setcolor, so each border has the colour left by
    // the screen before. Swapping the two steps would recolour the borders.
    EXPECT_EQ(slice(lines, ends[0] + 1, lines.size()),
              (TraceLines{
                  "gotoxy 1 1",
                  "clearviewport",
                  "rectangle 10 10 630 470",
                  "setbkcolor 6",
                  "setcolor 1",
                  "settextstyle 8 0 4",
                  R"(outtextxy 150 200 "NOW YOU WANT TO GO")",
                  "getch 97",
                  "fflush",
                  "clearviewport",
                  "rectangle 10 10 630 470",
                  "setbkcolor 9",
                  "setcolor 4",
                  "window 10 10 40 11",
                  "settextstyle 8 0 4",
                  R"(outtextxy 150 200 "\"THANKS FOR VISITING\"")",
                  "getch 98",
                  "closegraph",
              }));
}

// A key typed at the exit question, and whether it goes on to the farewell.
struct QuestionKey {
    const char* name;
    std::string key;
    bool leaves;
};
class ExitQuestion : public ::testing::TestWithParam<QuestionKey> {};

// Only the 0 that starts an extended key turns back; every other key goes on.
TEST_P(ExitQuestion, KeyLeavesOrReturnsToTheMenu) {
    ScratchDir dir;
    // The extra "x" answers the farewell when the key leads there; without it the input would run
    // out and the status would be 3 instead of 1.
    const RunResult run = run_bookshop(dir.path(), kToMenu + "6\n" + GetParam().key + "x");
    const TraceLines lines = run.trace_lines();
    const bool farewell = count_of(lines, R"(outtextxy 150 200 "\"THANKS FOR VISITING\"")") == 1;
    EXPECT_EQ(farewell, GetParam().leaves);
    EXPECT_EQ(run.status, GetParam().leaves ? 1 : 3);
    if (!GetParam().leaves) {
        EXPECT_GE(menu_ends(lines).size(), 2u) << "the menu is drawn again";
    }
}

// The extended keys need the explicit length 2, because a string built from a plain pointer would
// stop at the leading zero and be empty.
INSTANTIATE_TEST_SUITE_P(Keys, ExitQuestion,
                         ::testing::Values(QuestionKey{"Letter", "q", true},
                                           QuestionKey{"Enter", "\n", true},
                                           QuestionKey{"Escape", "\x1b", true},
                                           QuestionKey{"CursorUp", std::string("\0H", 2), false},
                                           QuestionKey{"F1", std::string("\0;", 2), false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExitScreens, FarewellShowsRedTextOnLightBlueInsideABlueBorder) {
    ScratchDir dir;
    std::filesystem::create_directory(dir / "screens");
    RunOptions options;
    options.env["BOOKSHOP_SCREENS"] = (dir / "screens").string();
    // Asserted first, since a run that ended early would not have reached the fifth wait whose
    // picture is read below.
    ASSERT_EQ(run_bookshop(dir.path(), kToMenu + "6\nxx", options).status, 1);
    // Waits: title, credits, menu, question, farewell.
    const Png question = read_png(dir / "screens" / "0004.png");
    // (3, 3) lies outside the frame that starts at 10, so it shows that the background colour
    // covers the whole screen.
    EXPECT_EQ(question.at(3, 3), 0xAA5500u) << "brown background";
    EXPECT_EQ(question.at(10, 240), 0xFFFFFFu) << "border in the colour the credits left";
    const Png farewell = read_png(dir / "screens" / "0005.png");
    EXPECT_EQ(farewell.at(3, 3), 0x5555FFu) << "light blue background";
    EXPECT_EQ(farewell.at(10, 240), 0x0000AAu) << "border in the question's blue";
    int red = 0;
    // The box surrounds the text placed at (150, 200) and stops short of the frame's right edge at
    // x = 630.
    for (int y = 190; y < 300; ++y) {
        for (int x = 140; x < 630; ++x) {
            red += farewell.at(x, y) == 0xAA0000u ? 1 : 0;
        }
    }
    // A lower bound and not an exact count, so small differences in how the letters are drawn do
    // not matter.
    EXPECT_GT(red, 300) << "the farewell text is red";
}

}  // namespace
}  // namespace bookshop::testing
