// Drawing that nobody looks at is not rasterised: a headless run that asks for nothing does
// all that a run asking for every screenshot, screen text and the trace does, and a screenshot
// taken at the end shows exactly what the numbered one at that same wait shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/named_row.h"
#include "tests/support/program_run.h"

namespace bookshop::testing {
namespace {

using testing::PrintTo;
namespace fs = std::filesystem;

// Every screen of the program: the opening, Buy (one copies answer that is no number), Show
// all, Check availability, Modify, Delete, an Exit abandoned with a cursor key, then Exit.
const std::string kSession = kToMenu + "1\nab cd 5\n y\n" + "1\nef gh x\n7\n y\n" + "2\ny\n" +
                             "3\nab\n\ny\n" + "4\nab\n\nnew by 9\ny\n" + "5\nef\n " +
                             std::string("6\n\0H", 4) + "6\n  ";

struct FinishedRun {
    RunResult result;
    std::vector<std::uint8_t> stock;
    std::vector<std::string> names;  // what the run left in its folder
};

// What a run asks for: the numbered screenshots and screen texts, the final screenshot, the
// trace.
struct Asked {
    bool screens = false;
    bool final_screenshot = false;
    bool trace = false;
};
constexpr Asked kEverything{.screens = true, .final_screenshot = true, .trace = true};

// Runs `keys` in a folder of its own; the screenshots and screen texts asked for go to
// `captures`, outside it.
FinishedRun run_in(const std::string& keys, const fs::path& captures, Asked asked) {
    ScratchDir dir;
    RunOptions options;
    options.trace = asked.trace;
    if (asked.screens) {
        options.env["BOOKSHOP_SCREENS"] = (captures / "screens").string();
        options.env["BOOKSHOP_SCREEN_TEXTS"] = (captures / "texts").string();
    }
    if (asked.final_screenshot) {
        options.env["BOOKSHOP_SCREENSHOT"] = (captures / "final.png").string();
    }
    FinishedRun run{run_bookshop(dir.path(), keys, options), {}, {}};
    run.stock = read_bytes(dir / "book");
    for (const std::string& name : names_in(dir.path())) {
        if (name != "trace.txt") {
            run.names.push_back(name);
        }
    }
    return run;
}

TEST(UnseenDrawing, ARunAskingForNothingStoresAndSaysAllThatOneAskingForEverythingDoes) {
    ScratchDir captures;
    const FinishedRun everything = run_in(kSession, captures.path(), kEverything);
    const FinishedRun trace_alone = run_in(kSession, captures / "unused", {.trace = true});
    const FinishedRun nothing = run_in(kSession, captures / "unused", {});
    ASSERT_EQ(everything.result.status, 1) << everything.result.err;
    EXPECT_GT(names_in(captures / "screens").size(), 20u);
    EXPECT_FALSE(fs::exists(captures / "unused"));
    for (const FinishedRun* run : {&trace_alone, &nothing}) {
        EXPECT_EQ(run->result.status, everything.result.status);
        EXPECT_EQ(run->result.out, everything.result.out);
        EXPECT_EQ(run->result.err, everything.result.err);
        EXPECT_EQ(run->stock, everything.stock);
        EXPECT_EQ(run->names, everything.names);
    }
    EXPECT_EQ(trace_alone.result.trace, everything.result.trace);
}

// Keys that end at a wait: the program ends there (status 3) and the final screenshot is the
// screen at that wait.
struct Stop {
    const char* name;
    std::string keys;
};
class UnseenDrawingStop : public ::testing::TestWithParam<Stop> {};

TEST_P(UnseenDrawingStop, TheFinalScreenshotAloneIsTheScreenThatTheNumberedOnesShowThere) {
    ScratchDir alone;
    ScratchDir all;
    const FinishedRun final_alone =
        run_in(GetParam().keys, alone.path(), {.final_screenshot = true});
    const FinishedRun with_screens = run_in(GetParam().keys, all.path(), kEverything);
    ASSERT_EQ(final_alone.result.status, 3) << final_alone.result.err;
    const std::vector<std::string> screens = names_in(all / "screens");
    ASSERT_FALSE(screens.empty());
    const std::vector<std::uint8_t> shot = read_bytes(alone / "final.png");
    EXPECT_EQ(shot, read_bytes(all / "final.png"));
    EXPECT_EQ(shot, read_bytes(all / "screens" / screens.back()));
}

INSTANTIATE_TEST_SUITE_P(Waits, UnseenDrawingStop,
                         ::testing::Values(Stop{"TheTitleOverTheDisc", ""}, Stop{"TheCredits", " "},
                                           Stop{"TheMenu", kToMenu},
                                           Stop{"BuysKeyWait", kToMenu + "1\nab cd 5\n"},
                                           Stop{"TheExitQuestion", kToMenu + "6\n"},
                                           Stop{"TheFarewell", kToMenu + "6\n "}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bookshop::testing
