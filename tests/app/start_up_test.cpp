// Start-up: the order of the first screens, the credits' colours and the first menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include "tests/support/program_run.h"
#include "tests/support/trace_reading.h"

namespace bookshop::testing {
namespace {

// Every test here runs the program in a scratch folder of its own with kToMenu as its first keys,
// then judges the start by what the run leaves behind. Order is judged from the trace, by finding
// a line's index and comparing what follows it. Colours are judged from PNG pictures, by probing
// single points and counting exact matches in a region. The pictures exist only because the test
// names their path in the environment before the run.
constexpr std::uint32_t kRed = 0xAA0000;
constexpr std::uint32_t kGreen = 0x00AA00;
constexpr std::uint32_t kBlue = 0x0000AA;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// Both corners are part of the region, so {0, 0, 639, 30} is 640 by 31 pixels.
struct Region {
    int left, top, right, bottom;
};

int pixels_of(const Png& png, std::uint32_t colour, Region region) {
    int count = 0;
    for (int y = region.top; y <= region.bottom; ++y) {
        for (int x = region.left; x <= region.right; ++x) {
            count += png.at(x, y) == colour ? 1 : 0;
        }
    }
    return count;
}

// The menu's heading and entries, above the row where the choice is echoed.
constexpr Region kMenuTexts{100, 15, 620, 370};

// A line that is not found gives lines.size(), so a result has to be compared with the size before
// it is used as an index.
std::size_t index_of(const TraceLines& lines, const std::string& line, std::size_t from = 0) {
    return static_cast<std::size_t>(
        std::find(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end(), line) -
        lines.begin());
}

TEST(StartUp, RunsClearInitOpeningCreditsThenMenuInOrder) {
    ScratchDir dir;
    const RunResult run = run_bookshop(dir.path(), kToMenu);
    EXPECT_EQ(run.status, 3) << "input ends while the menu waits for a choice";
    const TraceLines lines = run.trace_lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "clrscr");
    EXPECT_EQ(lines[1], R"(initgraph "\\tc\\bgi")");

    const std::size_t title = index_of(lines, R"(outtextxy 115 200 "B O O K - S H O P")");
    ASSERT_LT(title, lines.size()) << "the opening's title is drawn";
    // If no "delay 20" was traced, its index is lines.size(), which is above title, so this fails
    // then too.
    EXPECT_LT(index_of(lines, "delay 20"), title) << "the opening's phases come first";

    const TraceLines after_title{
        "getch 32",
        "clearviewport",
        "rectangle 10 10 630 470",
        "setbkcolor 4",
        "rectangle 10 10 630 470",
        "settextstyle 4 0 4",
        "setcolor 15",
        R"(outtextxy 30 35 "Developed By:-")",
        "settextstyle 10 0 3",
        R"(outtextxy 150 100 "*TEOLAN BRASKE")",
        R"(outtextxy 150 200 "*PELINO DORVETTI")",
        "getch 32",
    };
    // The comparison runs to the trace's last line, so one extra call after the menu fails as
    // surely as a missing one.
    TraceLines expected_rest = after_title;
    for (const std::string& line : menu_trace()) {
        expected_rest.push_back(line);
    }
    EXPECT_EQ(slice(lines, title + 1, lines.size()), expected_rest);
}

TEST(StartUp, CreditsBorderShowsInTheRedBackgroundAndTextIsWhite) {
    ScratchDir dir;
    std::filesystem::create_directory(dir / "screens");
    RunOptions options;
    options.env["BOOKSHOP_SCREENS"] = (dir / "screens").string();
    run_bookshop(dir.path(), kToMenu, options);
    // The first wait is the title's, the second the credits'.
    const Png credits = read_png(dir / "screens" / "0002.png");
    // The first four points lie on the left, top, right and bottom edges of the rectangle 10 10
    // 630 470, the fifth outside it. One colour at all five means the border cannot be seen.
    for (auto [x, y] : {std::pair{10, 240}, std::pair{320, 10}, std::pair{630, 240},
                        std::pair{320, 470}, std::pair{3, 3}}) {
        EXPECT_EQ(credits.at(x, y), kRed) << "at " << x << "," << y;
    }
    EXPECT_GT(pixels_of(credits, kWhite, {30, 35, 620, 300}), 200);
    // This strip crosses the border's top edge at row 10 and ends above the text, which starts at
    // row 35.
    EXPECT_EQ(pixels_of(credits, kWhite, {0, 0, 639, 30}), 0);
}

TEST(StartUp, FirstMenuIsWhiteOnGreen) {
    ScratchDir dir;
    RunOptions options;
    options.env["BOOKSHOP_SCREENSHOT"] = (dir / "menu.png").string();
    run_bookshop(dir.path(), kToMenu, options);
    const Png menu = read_png(dir / "menu.png");
    EXPECT_EQ(menu.at(3, 3), kGreen);
    EXPECT_EQ(menu.at(10, 240), kWhite) << "border";
    EXPECT_GT(pixels_of(menu, kWhite, kMenuTexts), 500);
}

// The menu sets no colour, so after a cursor key abandons Exit (drawn in blue) the
// whole next menu is blue.
TEST(StartUp, MenuAfterAbandonedExitIsBlueOnGreen) {
    ScratchDir dir;
    RunOptions options;
    options.env["BOOKSHOP_SCREENSHOT"] = (dir / "menu.png").string();
    // The length is given because a string built from the bare literal would end at its zero byte
    // and lose the whole key.
    const RunResult run =
        run_bookshop(dir.path(), kToMenu + "6\n" + std::string("\0H", 2), options);
    // A second menu must have been reached, or the picture would not show the one under test.
    ASSERT_GE(menu_ends(run.trace_lines()).size(), 2u);
    const Png menu = read_png(dir / "menu.png");
    EXPECT_EQ(menu.at(3, 3), kGreen);
    EXPECT_EQ(menu.at(10, 240), kBlue) << "border";
    EXPECT_GT(pixels_of(menu, kBlue, kMenuTexts), 500);
    EXPECT_EQ(pixels_of(menu, kWhite, kMenuTexts), 0);
}

TEST(StartUp, MissingStockFileIsCreatedEmptyByTheFirstMenu) {
    ScratchDir dir;
    run_bookshop(dir.path(), kToMenu);
    ASSERT_TRUE(std::filesystem::exists(dir / "book"));
    EXPECT_EQ(std::filesystem::file_size(dir / "book"), 0u);
}

}  // namespace
}  // namespace bookshop::testing
