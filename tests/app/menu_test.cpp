// The menu cycle: dispatch of a choice, and choices that only bring the menu back.
#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>

#include "tests/support/named_row.h"
#include "tests/support/program_run.h"
#include "tests/support/trace_reading.h"

namespace bookshop::testing {
namespace {

using testing::PrintTo;

const std::string kLeave = "6\nxx";  // Exit, then past the question and the farewell.

// The name becomes the test's suffix; typed leaves out the Enter, which the test adds.
struct IgnoredChoice {
    const char* name;
    const char* typed;
};
class MenuIgnores : public ::testing::TestWithParam<IgnoredChoice> {};

// A Show all ("2", answered "y") sets the last choice first, so that a choice that
// merely repeated it would show up as a second listing.
TEST_P(MenuIgnores, ChoiceRedrawsTheMenuAndNothingElseThenTheNextChoiceWorks) {
    const std::string typed = GetParam().typed;
    ScratchDir dir;
    // Three menus are drawn: one reached by kToMenu, one after Show all is answered, one after the
    // ignored choice. The 6 of kLeave is typed at the third.
    const RunResult run = run_bookshop(dir.path(), kToMenu + "2\ny\n" + typed + "\n" + kLeave);
    EXPECT_EQ(run.status, 1);
    const TraceLines lines = run.trace_lines();
    const auto ends = menu_ends(lines);
    // An assertion that stops the test, because ends[1] and ends[2] are indexed below.
    ASSERT_EQ(ends.size(), 3u);
    // Each entry of ends is the index just past a menu's last line, so taking off one menu's
    // length gives the line where the third menu starts. What lies between the second and third
    // menus is all that the choice did.
    const std::size_t next_menu_start = ends[2] - menu_trace().size();
    EXPECT_EQ(slice(lines, ends[1], next_menu_start),
              (TraceLines{"readline formatted \"" + typed + "\"", "gotoxy 1 1"}));
    EXPECT_EQ(count_of(lines, "textbackground 3"), 1u) << "Show all ran once";
    EXPECT_EQ(count_of(lines, R"(outtextxy 150 200 "NOW YOU WANT TO GO")"), 1u);
}

// Test names may hold only letters, digits and underscores, so a typed text such as "-3" cannot
// name its own case.
INSTANTIATE_TEST_SUITE_P(Choices, MenuIgnores,
                         ::testing::Values(IgnoredChoice{"Zero", "0"}, IgnoredChoice{"Seven", "7"},
                                           IgnoredChoice{"Negative", "-3"},
                                           IgnoredChoice{"NotANumber", "abc"},
                                           IgnoredChoice{"OutOfRange", "99999"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Menu, SeveralIgnoredChoicesInARowEachRedrawTheMenu) {
    ScratchDir dir;
    const RunResult run = run_bookshop(dir.path(), kToMenu + "abc\n0\nx y\n" + kLeave);
    EXPECT_EQ(run.status, 1);
    // One menu to begin with and one more after each of the three lines; "x y" is a single choice
    // despite its space.
    EXPECT_EQ(menu_ends(run.trace_lines()).size(), 4u);
}

struct Dispatch {
    const char* name;
    const char* typed;
    const char* background;  // the operation frame's colour
};
class MenuDispatches : public ::testing::TestWithParam<Dispatch> {};

TEST_P(MenuDispatches, ChoiceRunsItsOperation) {
    ScratchDir dir;
    // No keys follow the choice, so input runs out inside the operation and no second menu is
    // drawn.
    const RunResult run = run_bookshop(dir.path(), kToMenu + std::string(GetParam().typed) + "\n");
    const TraceLines lines = run.trace_lines();
    const auto ends = menu_ends(lines);
    ASSERT_EQ(ends.size(), 1u);
    std::size_t first_background = ends[0];
    // The number of lines before the frame's colour is not fixed here, so it is searched for; when
    // there is none, the index stops at lines.size() and the assertion below keeps it from being
    // used.
    while (first_background < lines.size() && !lines[first_background].starts_with("setbkcolor")) {
        ++first_background;
    }
    ASSERT_LT(first_background, lines.size());
    EXPECT_EQ(lines[ends[0] + 1], "gotoxy 1 1");
    EXPECT_EQ(lines[first_background], std::string("setbkcolor ") + GetParam().background);
}

// "+6" and "06" must open the same frame as "6": the choice counts as a number, not as text.
INSTANTIATE_TEST_SUITE_P(Choices, MenuDispatches,
                         ::testing::Values(Dispatch{"ShowAll", "2", "9"},
                                           Dispatch{"CheckAvailability", "3", "8"},
                                           Dispatch{"Modify", "4", "6"},
                                           Dispatch{"Delete", "5", "6"}, Dispatch{"Exit", "6", "6"},
                                           Dispatch{"SignedExit", "+6", "6"},
                                           Dispatch{"OctalExit", "06", "6"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Menu, BuyPlacesTheCursorBeforeItsFrame) {
    ScratchDir dir;
    const TraceLines lines = run_bookshop(dir.path(), kToMenu + "1\n").trace_lines();
    const auto ends = menu_ends(lines);
    ASSERT_EQ(ends.size(), 1u);
    // The first gotoxy follows the other choices too; the second is Buy's own and must come before
    // clearviewport.
    EXPECT_EQ(slice(lines, ends[0], ends[0] + 6),
              (TraceLines{R"(readline formatted "1")", "gotoxy 1 1", "gotoxy 1 1", "clearviewport",
                          "rectangle 10 10 630 470", "setbkcolor 4"}));
}

}  // namespace
}  // namespace bookshop::testing
