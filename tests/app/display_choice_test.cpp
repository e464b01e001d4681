// Choosing the display from BOOKSHOP_DISPLAY, and refusing an unknown one.
#include "app/display_choice.h"

#include <gtest/gtest.h>

#include "tests/support/program_run.h"

namespace bookshop {
namespace {

// Names must match exactly, so another letter case or a trailing space is refused. Unset and empty
// both mean the window.
TEST(ParseDisplayKind, AcceptsTheTwoNamesAndTheDefault) {
    struct Case {
        const char* setting;
        bool known;
        DisplayKind kind;
    };
    const Case cases[] = {
        {nullptr, true, DisplayKind::window},     {"", true, DisplayKind::window},
        {"window", true, DisplayKind::window},    {"headless", true, DisplayKind::headless},
        {"Headless", false, DisplayKind::window}, {"headless ", false, DisplayKind::window},
        {"sdl", false, DisplayKind::window},      {"terminal", true, DisplayKind::terminal},
        {"tty", false, DisplayKind::window},
    };
    for (const Case& row : cases) {
        // Starts from a kind other than the expected one: for "window" it is headless. A parser
        // that accepts the name but forgets to set the kind is then caught.
        DisplayKind kind =
            row.kind == DisplayKind::window ? DisplayKind::headless : DisplayKind::window;
        EXPECT_EQ(parse_display_kind(row.setting, kind), row.known)
            << (row.setting ? row.setting : "(null)");
        // For a refused name only the return value is checked; the kind in those rows is a filler.
        if (row.known) {
            EXPECT_EQ(kind, row.kind) << (row.setting ? row.setting : "(null)");
        }
    }
}

TEST(UnknownDisplay, ProgramRefusesItWithOneLineAndStatus2) {
    testing::ScratchDir dir;
    testing::RunOptions options;
    options.headless = false;
    options.env["BOOKSHOP_DISPLAY"] = "bogus";
    const testing::RunResult run = testing::run_bookshop(dir.path(), "", options);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "bookshop: BOOKSHOP_DISPLAY must be \"window\", \"headless\" or \"terminal\", not "
              "\"bogus\"\n");
    EXPECT_EQ(run.out, "");
    // An empty trace shows that the refusal came before any screen step.
    EXPECT_EQ(run.trace, "");
}

}  // namespace
}  // namespace bookshop
