// The graphics operations: the state initgraph leaves, trace lines, and the pixels of each
// primitive.
#include "screen/drawing/graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ios>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "screen/drawing/psf_font.h"
#include "screen/picture/compose.h"
#include "screen/picture/image.h"
#include "screen/surface/console_text.h"
#include "screen/surface/frame.h"
#include "screen/surface/program_end.h"
#include "screen/trace/trace.h"
#include "tests/support/program_run.h"
#include "tests/support/screen_files.h"
#include "tests/support/scripted_display.h"

namespace bookshop {
namespace {

using testing::ScratchDir;
using testing::ScriptedDisplay;

// A directory with no fonts in it, for switching off one step of the font search.
constexpr const char* kMissingDirectory = "/nonexistent/bookshop-fonts";

// A graphics screen over its own frame, opened as the program opens it.
struct GraphicsFixture {
    // By default no directory setting is given and the packaged fonts are used, so the
    // stroked-font tests need that package installed.
    explicit GraphicsFixture(std::optional<std::string> font_dir_setting = std::nullopt,
                             std::string packaged_font_dir = "/usr/share/hershey-fonts")
        : graphics(frame, text, display, trace, std::move(font_dir_setting),
                   std::move(packaged_font_dir)) {}

    // Counts colour indices as stored in the frame. Index 0 is an unset or cleared pixel whatever
    // the background colour is, so count(0) equal to the frame's area means nothing is drawn.
    int count(std::uint8_t colour) const {
        return static_cast<int>(std::count(frame.pixels.begin(), frame.pixels.end(), colour));
    }
    // Rows (or columns) of the set pixels in column x (or row y), in order.
    std::vector<int> set_in_column(int x) const {
        std::vector<int> rows;
        for (int y = 0; y < kScreenHeight; ++y) {
            if (frame.at(x, y) != 0) {
                rows.push_back(y);
            }
        }
        return rows;
    }
    std::vector<int> set_in_row(int y) const {
        std::vector<int> columns;
        for (int x = 0; x < kScreenWidth; ++x) {
            if (frame.at(x, y) != 0) {
                columns.push_back(x);
            }
        }
        return columns;
    }
    // The bounding box of all set pixels: left, top, right, bottom.
    std::array<int, 4> extent() const {
        // Starts as an inside-out box, so the first set pixel replaces all four limits. An empty
        // frame returns these starting values, with left greater than right, and callers therefore
        // draw something first.
        std::array<int, 4> box = {kScreenWidth, kScreenHeight, -1, -1};
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                if (frame.at(x, y) != 0) {
                    box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x),
                           std::max(box[3], y)};
                }
            }
        }
        return box;
    }

    Frame frame;
    ConsoleText text;
    ScriptedDisplay display;
    Trace trace;
    // Built from the four members above, so it stays declared after them: members are constructed
    // in declaration order and destroyed in reverse, which keeps them alive for as long as
    // graphics is.
    Graphics graphics;
};

// Opens the screen before each test, so the test bodies start from initgraph's state. A driver of
// 0 asks for detection, and initgraph writes the driver and mode it chose back through the two
// pointers.
class GraphicsTest : public ::testing::Test, public GraphicsFixture {
  protected:
    void SetUp() override { graphics.initgraph(&gdriver, &gmode, "\\tc\\bgi"); }
    std::int16_t gdriver = 0;
    std::int16_t gmode = 0;
};

// Reads in binary so that the bytes compare exactly. A file that cannot be opened yields an empty
// string, which fails the comparison rather than stopping the test.
std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Both ends are included, so range(600, 639) has 40 values.
std::vector<int> range(int first, int last) {
    std::vector<int> values;
    for (int value = first; value <= last; ++value) {
        values.push_back(value);
    }
    return values;
}

TEST_F(GraphicsTest, InitgraphOpensTheDisplayAndStartsFromTheSameStateEveryTime) {
    EXPECT_TRUE(display.is_open_);
    EXPECT_EQ(gdriver, 9);  // detected: VGA, 640 x 480 in 16 colours
    EXPECT_EQ(gmode, 2);
    // Every setting checked further down is first moved away from its starting value, and pixels
    // and console text are added. Anything that survived closegraph and the second initgraph would
    // then show up.
    graphics.setcolor(4);
    graphics.setfillstyle(3, 6);
    graphics.setlinestyle(0, 1, 3);
    graphics.settextstyle(7, 0, 5);
    graphics.setbkcolor(2);
    graphics.line(0, 0, 639, 479);
    text.write("typed");
    graphics.closegraph();
    EXPECT_FALSE(display.is_open_);

    graphics.initgraph(&gdriver, &gmode, "\\tc\\bgi");
    const DrawingState& state = graphics.state();
    EXPECT_EQ(state.colour, 15);
    EXPECT_EQ(state.fill_pattern, 1);
    EXPECT_EQ(state.fill_colour, 15);
    EXPECT_EQ(state.line_style, 0);
    EXPECT_EQ(state.line_thickness, 1);
    EXPECT_EQ(state.font, 0);
    EXPECT_EQ(state.text_size, 1);
    EXPECT_EQ(frame.background, 0);
    EXPECT_EQ(count(0), kScreenWidth * kScreenHeight);
    EXPECT_FALSE(text.cell(1, 1).written);
}

TEST_F(GraphicsTest, EveryOperationWritesItsNameAndArgumentsAsCalled) {
    ScratchDir scratch;
    ASSERT_TRUE(trace.open(testing::door_files(), (scratch / "trace").string()));
    graphics.initgraph(nullptr, nullptr, "\\tc\\bgi");
    graphics.clearviewport();
    graphics.setbkcolor(4);
    graphics.setcolor(15);
    graphics.setlinestyle(0, 1, 3);
    graphics.setfillstyle(2, 2);
    graphics.rectangle(10, 10, 630, 470);
    graphics.line(0, 440, 325, 480);
    graphics.fillellipse(50, 0, 50, 50);
    graphics.settextstyle(7, 0, 5);
    graphics.outtextxy(115, 200, "B O O K - S H O P");
    graphics.outtextxy(150, 200, "\"THANKS FOR VISITING\"");
    graphics.closegraph();
    EXPECT_EQ(read_text(scratch / "trace"),
              "initgraph \"\\\\tc\\\\bgi\"\n"
              "clearviewport\n"
              "setbkcolor 4\n"
              "setcolor 15\n"
              "setlinestyle 0 1 3\n"
              "setfillstyle 2 2\n"
              "rectangle 10 10 630 470\n"
              "line 0 440 325 480\n"
              "fillellipse 50 0 50 50\n"
              "settextstyle 7 0 5\n"
              "outtextxy 115 200 \"B O O K - S H O P\"\n"
              "outtextxy 150 200 \"\\\"THANKS FOR VISITING\\\"\"\n"
              "closegraph\n");
}

TEST_F(GraphicsTest, ClearviewportClearsPixelsAndConsoleTextButKeepsTheBackground) {
    graphics.setbkcolor(4);
    graphics.setfillstyle(1, 14);
    graphics.fillellipse(320, 240, 100, 100);
    text.write("Enter Name Of Book");
    graphics.clearviewport();
    EXPECT_EQ(count(0), kScreenWidth * kScreenHeight);
    EXPECT_FALSE(text.cell(1, 1).written);
    // The background is a separate index beside the pixels. Clearing sets the pixels to 0 but
    // leaves this at 4, so the cleared screen shows in colour 4.
    EXPECT_EQ(frame.background, 4);
}

// mostly_horizontal picks the direction of the scan: columns are examined one by one when it is
// true, rows when it is false. first and last are inclusive and in ascending order, even for a
// line drawn upwards.
struct LineCase {
    const char* name;
    int x1, y1, x2, y2;
    int thickness;
    bool mostly_horizontal;
    int first, last;  // the columns (or rows) the line covers
};

// Each column of a mostly horizontal line (each row of a mostly vertical one) holds one
// contiguous run of exactly `thickness` pixels, centred on the ideal line.
TEST_F(GraphicsTest, LinesAreTheirThicknessAcrossCentredOnTheIdealLine) {
    const LineCase cases[] = {
        {"horizontal, thin", 100, 200, 300, 200, 1, true, 100, 300},
        {"horizontal, thick", 100, 200, 300, 200, 3, true, 100, 300},
        {"vertical, thick", 320, 50, 320, 400, 3, false, 50, 400},
        {"shallow, like the funnel's lines", 0, 400, 325, 440, 3, true, 0, 325},
        {"steep, thick, drawn upwards", 400, 300, 380, 100, 3, false, 100, 300},
        {"diagonal, thick", 10, 10, 200, 200, 3, true, 10, 200},
    };
    for (const LineCase& line : cases) {
        SCOPED_TRACE(line.name);
        graphics.clearviewport();
        graphics.setlinestyle(0, 1, line.thickness);
        graphics.line(line.x1, line.y1, line.x2, line.y2);
        for (int along = line.first; along <= line.last; ++along) {
            const std::vector<int> across =
                line.mostly_horizontal ? set_in_column(along) : set_in_row(along);
            // Must stop the test on a mismatch, because front() and back() of an empty vector are
            // undefined. Together with the next check it proves the run has no gaps: three
            // different pixels spanning a distance of 2 must be neighbours.
            ASSERT_EQ(across.size(), static_cast<std::size_t>(line.thickness)) << "at " << along;
            EXPECT_EQ(across.back() - across.front(), line.thickness - 1) << "at " << along;
        }
        // Centred: the ends' runs straddle the end points.
        const int end_x = line.x2;
        const int end_y = std::min(line.y2, kScreenHeight - 1);
        const std::vector<int> end =
            line.mostly_horizontal ? set_in_column(end_x) : set_in_row(end_y);
        const int ideal = line.mostly_horizontal ? line.y2 : line.x2;
        // The middle element is index 1 of three or index 0 of one, and must lie exactly on the
        // end point.
        EXPECT_EQ(end[end.size() / 2], ideal);
        const int outside = line.mostly_horizontal ? std::min(line.x1, line.x2) - 1
                                                   : std::min(line.y1, line.y2) - 1;
        // Looks one column or row before the line's start, which must be empty. The line starting
        // at column 0 has nothing before it on the screen, so the check is skipped there.
        if (outside >= 0) {
            EXPECT_TRUE(line.mostly_horizontal ? set_in_column(outside).empty()
                                               : set_in_row(outside).empty());
        }
    }
}

// Parts off the screen are dropped, never wrapped into the next row or written outside
// the frame (the sanitizer build catches the latter).
TEST_F(GraphicsTest, LinesAreClippedAtTheEdgesAndCorners) {
    graphics.setlinestyle(0, 1, 3);
    // Pixels from column 640 on would land at the start of the next row if the offset were
    // computed without clipping, which is why column 0 is checked. At column 639 the line is near
    // row 462, well inside, so its full thickness of 3 must show.
    graphics.line(680, 460, 325, 480);  // starts 40 px right of the screen
    EXPECT_FALSE(set_in_column(639).empty());
    EXPECT_TRUE(set_in_column(0).empty());  // nothing wrapped to the left edge
    EXPECT_EQ(set_in_column(639).size(), 3u);

    graphics.clearviewport();
    graphics.line(-20, -20, 20, 20);  // through the top-left corner
    EXPECT_NE(frame.at(0, 0), 0);
    EXPECT_NE(frame.at(20, 20), 0);
    EXPECT_TRUE(set_in_column(639).empty());
    EXPECT_TRUE(set_in_row(479).empty());

    graphics.clearviewport();
    // A thickness of 3 about row 479 covers 478 to 480. Row 480 does not exist and is dropped,
    // leaving two rows, each cut off after column 639.
    graphics.line(600, 479, 700, 479);  // along the bottom edge, off to the right
    EXPECT_EQ(set_in_row(479), range(600, 639));
    EXPECT_EQ(set_in_row(478), range(600, 639));
    EXPECT_TRUE(set_in_row(0).empty());

    graphics.clearviewport();
    // Neither segment meets the screen, so no pixel may be set, not even one clamped to an edge.
    graphics.line(-50, 100, -10, 300);  // wholly off screen
    graphics.line(700, -5, 900, -100);
    EXPECT_EQ(count(0), kScreenWidth * kScreenHeight);
}

TEST_F(GraphicsTest, RectangleUsesTheLineStyleWithSquareCorners) {
    graphics.setcolor(14);
    graphics.setlinestyle(0, 1, 3);
    graphics.rectangle(10, 10, 630, 470);
    // A side at 10 with thickness 3 covers 9 to 11, and one at 630 covers 629 to 631. The
    // outermost corner pixels such as (9, 9) must be filled too, or the corners would look
    // notched.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{9, 9},
                                                               {11, 11},
                                                               {631, 9},
                                                               {9, 471},
                                                               {631, 471},
                                                               {320, 9},
                                                               {320, 11},
                                                               {9, 240},
                                                               {631, 240}}) {
        EXPECT_EQ(frame.at(x, y), 14) << x << "," << y;
    }
    // These points lie one pixel outside the bands, at 8, 12 and 632, plus the centre, since a
    // rectangle is an outline and fills nothing.
    for (const auto& [x, y] :
         std::vector<std::pair<int, int>>{{8, 8}, {12, 12}, {320, 12}, {632, 240}, {320, 240}}) {
        EXPECT_EQ(frame.at(x, y), 0) << x << "," << y;
    }
    graphics.clearviewport();
    graphics.setlinestyle(0, 1, 1);
    graphics.rectangle(100, 100, 200, 150);
    EXPECT_EQ(set_in_row(100), range(100, 200));
    // A row between top and bottom meets just the two vertical sides, one pixel each at thickness
    // 1.
    EXPECT_EQ(set_in_row(125), (std::vector<int>{100, 200}));
    EXPECT_EQ(set_in_column(150), (std::vector<int>{100, 150}));
}

TEST_F(GraphicsTest, FilledEllipseHasItsFillInsideAndAClosedOutlineOfTheLineThickness) {
    for (const int thickness : {1, 3}) {
        SCOPED_TRACE(thickness);
        graphics.clearviewport();
        graphics.setlinestyle(0, 1, thickness);
        graphics.setcolor(15);
        graphics.setfillstyle(1, 3);
        graphics.fillellipse(320, 240, 60, 40);
        // Pixels the outline extends to either side of the ideal edge: 0 for thickness 1 and 1 for
        // thickness 3. With the edge at x = 380, the thick outline covers 379 to 381, so fill ends
        // at 378 and 382 is empty. The thin one covers 380 alone.
        const int half = thickness / 2;
        // Along the axes: fill up to the edge's band, then the outline band, then nothing.
        EXPECT_EQ(frame.at(320, 240), 3);
        EXPECT_EQ(frame.at(320 + 60 - half - 1, 240), 3);
        EXPECT_EQ(frame.at(320 + 60 - half, 240), 15);
        EXPECT_EQ(frame.at(320 + 60 + half, 240), 15);
        EXPECT_EQ(frame.at(320 + 60 + half + 1, 240), 0);
        EXPECT_EQ(frame.at(320 - 60 - half, 240), 15);
        EXPECT_EQ(frame.at(320 - 60 - half - 1, 240), 0);
        EXPECT_EQ(frame.at(320, 240 - 40 - half), 15);
        EXPECT_EQ(frame.at(320, 240 - 40 - half - 1), 0);
        EXPECT_EQ(frame.at(320, 240 + 40 + half), 15);
        EXPECT_EQ(frame.at(320, 240 + 40 - half - 1), 3);
        // Closed: in every row and column through it, the first and last set pixels are outline,
        // and between the outline bands there is only fill.
        for (int y = 240 - 40 - half; y <= 240 + 40 + half; ++y) {
            const std::vector<int> row = set_in_row(y);
            ASSERT_FALSE(row.empty()) << y;
            EXPECT_EQ(frame.at(row.front(), y), 15) << y;
            EXPECT_EQ(frame.at(row.back(), y), 15) << y;
            // Equal span and count mean no unset pixel between the two ends, so there is no gap
            // between fill and outline.
            EXPECT_EQ(row.back() - row.front() + 1, static_cast<int>(row.size())) << y;
            // Mirrored columns about the centre at 320 add up to 640, for example 260 + 380.
            EXPECT_EQ(row.front() + row.back(), 640) << "symmetric about the centre, row " << y;
        }
        for (int x = 320 - 60 - half; x <= 320 + 60 + half; ++x) {
            const std::vector<int> column = set_in_column(x);
            ASSERT_FALSE(column.empty()) << x;
            EXPECT_EQ(frame.at(x, column.front()), 15) << x;
            EXPECT_EQ(frame.at(x, column.back()), 15) << x;
        }
        // The fill covers about the ellipse's area, pi * a * b.
        const int inside = count(3) + count(15);
        // The outer edge lies half a pixel beyond the outermost pixel centres, hence the added
        // 0.5. At thickness 1 the area is about 3.14159 * 60.5 * 40.5, or 7698 pixels, and 4
        // percent is allowed for the stepped edge.
        EXPECT_NEAR(inside, 3.14159 * (60 + half + 0.5) * (40 + half + 0.5), 0.04 * inside);
    }
}

TEST_F(GraphicsTest, EllipsesPartlyOffScreenAreClippedWithoutWrapping) {
    graphics.fillellipse(50, 0, 50, 50);     // the first ball of the first frame
    graphics.fillellipse(620, 470, 50, 50);  // over the bottom-right corner
    EXPECT_NE(frame.at(50, 0), 0);
    EXPECT_NE(frame.at(639, 479), 0);
    EXPECT_EQ(frame.at(50, 51), 0);
    // Row 419 is just above the second ellipse, which starts at 420, and far below the first,
    // which ends at 50. Column 320 lies between them, as they reach to 100 and from 570. Pixels
    // set in either would have strayed.
    EXPECT_TRUE(set_in_row(479 - 60).empty());
    EXPECT_EQ(set_in_column(320), std::vector<int>{});
    // A ball reaching past the left edge leaves the right edge alone.
    graphics.clearviewport();
    // The ellipse reaches to x = -40. Without clipping, those columns would appear at the right
    // end of the row above.
    graphics.fillellipse(10, 240, 50, 50);
    EXPECT_NE(frame.at(0, 240), 0);
    EXPECT_TRUE(set_in_column(639).empty());
    // Degenerate radii: a point and a line.
    graphics.clearviewport();
    graphics.fillellipse(325, 240, 0, 0);
    // With both radii 0 the outline covers the single centre pixel and leaves no room for fill.
    EXPECT_EQ(count(15), 1);
    EXPECT_EQ(frame.at(325, 240), 15);
}

// Patterns are aligned to the screen, so the pixel at (x, y) depends only on x mod 8 and
// y mod 8; their clear bits are drawn in colour 0 over whatever was there.
TEST_F(GraphicsTest, PatternFillsRepeatEveryEightPixelsWithColourZeroInTheirClearBits) {
    // shape compares a pixel with a neighbour that must equal it: the one to the right for
    // horizontal lines, or the one to the right and up for rising diagonals. This fixes the
    // direction of the lines without fixing the exact bits.
    struct PatternCase {
        int pattern;
        std::function<bool(const Frame&, int, int)> shape;
        const char* shape_name;
    };
    const PatternCase cases[] = {
        {2, [](const Frame& f, int x, int y) { return f.at(x, y) == f.at(x + 1, y); },
         "rows are uniform"},
        {3, [](const Frame& f, int x, int y) { return f.at(x, y) == f.at(x + 1, y - 1); },
         "rising diagonals"},
    };
    for (const PatternCase& test : cases) {
        SCOPED_TRACE(test.pattern);
        graphics.clearviewport();
        graphics.setfillstyle(1, 14);
        // Larger than the patterned disc and in a colour the pattern does not use. If clear bits
        // were left untouched, 14 would show through and the check for 2 or 0 would stop the test.
        graphics.fillellipse(320, 240, 120, 120);  // something underneath to cover
        graphics.setfillstyle(test.pattern, 2);
        graphics.fillellipse(320, 240, 100, 100);
        int set = 0;
        int clear = 0;
        // The block is 80 by 80, ten whole repeats each way, so the counts weigh each bit of the
        // pattern equally. Its corners, and the neighbours 8 pixels further on, stay inside the
        // radius of 100, clear of the outline.
        for (int y = 200; y < 280; ++y) {
            for (int x = 280; x < 360; ++x) {
                const std::uint8_t pixel = frame.at(x, y);
                ASSERT_TRUE(pixel == 2 || pixel == 0) << x << "," << y << " is " << int(pixel);
                (pixel == 2 ? set : clear) += 1;
                EXPECT_EQ(pixel, frame.at(x + 8, y));
                EXPECT_EQ(pixel, frame.at(x, y + 8));
                EXPECT_TRUE(test.shape(frame, x, y)) << test.shape_name << " at " << x << "," << y;
            }
        }
        EXPECT_GT(set, 0);
        EXPECT_GT(clear, set);  // lines, not a solid fill
    }
}

TEST_F(GraphicsTest, ColourZeroShowsAsTheBackgroundWhetherDrawnBeforeOrAfterSetbkcolor) {
    graphics.setfillstyle(1, 14);
    graphics.fillellipse(320, 240, 100, 100);
    graphics.setcolor(0);
    graphics.line(250, 240, 300, 240);  // colour 0 before
    graphics.setbkcolor(4);
    graphics.line(340, 240, 390, 240);  // and after
    // Index 0 is stored as it is and turned into the background colour only in compose(). That is
    // why a line drawn before setbkcolor changes along with one drawn after it.
    EXPECT_EQ(frame.at(260, 240), 0);   // the frame keeps indices
    const Image shown = compose(frame, text);
    // The image is stored row by row, so the pixel at (x, y) is at y * width + x. Columns 260 and
    // 350 lie on the two lines, 320 is the disc left between them, and entry 0 is a corner never
    // drawn on.
    EXPECT_EQ(shown[240 * kScreenWidth + 260], kVgaPalette[4]);
    EXPECT_EQ(shown[240 * kScreenWidth + 350], kVgaPalette[4]);
    EXPECT_EQ(shown[240 * kScreenWidth + 320], kVgaPalette[14]);
    EXPECT_EQ(shown[0], kVgaPalette[4]);
}

TEST_F(GraphicsTest, TextStartsAtItsTopLeftCornerAndFitsTheProgramsScreens) {
    struct TextCase {
        int font, size, x, y;
        const char* text;
        int right_at_least, right_at_most;
    };
    // The right edge is given as a range: the lower limit catches text that is cut short or too
    // small, the upper one text that runs into what stands beside it.
    const TextCase cases[] = {
        // The title lies inside the final disc, which reaches from x = 102 to 548.
        {7, 5, 115, 200, "B O O K - S H O P", 470, 548},
        // The longest menu entry stays well inside the border at x = 630.
        {3, 3, 250, 170, "3 . TO CHECK AVAILABILITY", 480, 587},
        {10, 3, 100, 15, "WHAT DO U WANT TO DO:", 300, 600},
        {8, 4, 150, 200, "\"THANKS FOR VISITING\"", 300, 600},
    };
    for (const TextCase& test : cases) {
        SCOPED_TRACE(test.text);
        graphics.clearviewport();
        graphics.settextstyle(test.font, 0, test.size);
        graphics.outtextxy(test.x, test.y, test.text);
        // The extent covers every set pixel, so it measures the text only because the screen was
        // cleared just before.
        const auto [left, top, right, bottom] = extent();
        EXPECT_GE(left, test.x);
        // A glyph may leave some space before its first stroke, so up to 12 pixels are allowed on
        // the left and 8 at the top. Nothing may lie before the given point.
        EXPECT_LE(left, test.x + 12);
        EXPECT_GE(right, test.right_at_least);
        EXPECT_LE(right, test.right_at_most);
        EXPECT_GE(top, test.y);
        EXPECT_LE(top, test.y + 8);
        EXPECT_GT(bottom, top + 10);
    }
}

TEST_F(GraphicsTest, StrokedCapitalsStandEighteenPixelsAtTheNaturalSizeAndScaleWithIt) {
    struct SizeCase {
        int size;
        double scale;
    };
    // Size 4 is the natural size, with scale 1. An 18 pixel capital becomes 10.8 pixels at size 1,
    // 24 at size 5 and 60 at size 10.
    const SizeCase cases[] = {{1, 3.0 / 5}, {2, 2.0 / 3}, {3, 3.0 / 4}, {4, 1.0}, {5, 4.0 / 3},
                              {6, 5.0 / 3}, {7, 2.0},     {8, 8.0 / 3}, {9, 3.0}, {10, 10.0 / 3}};
    for (const SizeCase& test : cases) {
        SCOPED_TRACE(test.size);
        graphics.clearviewport();
        graphics.settextstyle(3, 0, test.size);
        graphics.outtextxy(20, 20, "H");
        const auto [left, top, right, bottom] = extent();
        EXPECT_NEAR(bottom - top, 18 * test.scale, 1.0);
        // The 21 units of a capital's height map to 18 pixels, so 14 units of width make 12 pixels
        // at the natural size and 40 at size 10. The tolerance of 1 absorbs rounding to whole
        // pixels.
        EXPECT_NEAR(right - left, 14 * 18.0 / 21 * test.scale, 1.0);  // futural's H: 14 units wide
    }
}

TEST_F(GraphicsTest, FontZeroDrawsThe8x8ConsoleGlyphsScaledBySize) {
    const PsfFont& font = console_font_8x8();
    for (const int size : {1, 2, 3}) {
        SCOPED_TRACE(size);
        graphics.clearviewport();
        graphics.settextstyle(0, 0, size);
        graphics.outtextxy(100, 50, "Ag");
        for (int y = 0; y < 8 * size; ++y) {
            for (int x = 0; x < 16 * size; ++x) {
                const char character = x < 8 * size ? 'A' : 'g';
                // Maps a screen pixel back to its glyph pixel by dividing by the size. At size 2,
                // x = 19 is past the first glyph's 16 pixels, so it belongs to g: 19 / 2 is 9, and
                // 9 mod 8 is column 1. Both set and unset pixels are compared.
                const bool expected = font.pixel(character, (x / size) % 8, y / size);
                ASSERT_EQ(frame.at(100 + x, 50 + y), expected ? 15 : 0) << x << "," << y;
            }
        }
        EXPECT_TRUE(set_in_row(50 + 8 * size).empty());
    }
}

// The frame text of font 0 at size 1 at (x, y), to compare a fallback against.
Frame font_zero_text(int x, int y, const std::string& text) {
    GraphicsFixture reference;
    reference.graphics.initgraph(nullptr, nullptr, "");
    reference.graphics.outtextxy(x, y, text);
    return reference.frame;
}

TEST(GraphicsFonts, AreLookedForInInitgraphsDirectoryThenTheSettingThenThePackageThenHere) {
    ScratchDir scratch;
    std::filesystem::create_directories(scratch / "bgi");
    std::filesystem::create_directories(scratch / "setting");
    // copy_file throws if the source is absent, so this test fails early when the font package is
    // not installed.
    std::filesystem::copy_file("/usr/share/hershey-fonts/futural.jhf",
                               scratch / "bgi" / "futural.jhf");
    std::filesystem::copy_file("/usr/share/hershey-fonts/futural.jhf",
                               scratch / "setting" / "futural.jhf");
    // initgraph's path with backslashes between directories.
    std::string dos_bgi = (scratch / "bgi").string();
    // The directory can be found only if initgraph's path has its backslashes turned back into
    // slashes before the search.
    std::replace(dos_bgi.begin(), dos_bgi.end(), '/', '\\');

    const Frame fallback = font_zero_text(100, 100, "MENU");
    struct SearchCase {
        const char* name;
        std::string initgraph_path;
        std::optional<std::string> setting;
        std::string packaged;
        bool stroked;
    };
    // Each of the first three cases offers the font in one place and points the other settings at
    // places without it, so a stroked result must come from the place named. The last offers it
    // nowhere.
    const SearchCase cases[] = {
        {"initgraph's directory", dos_bgi, kMissingDirectory, kMissingDirectory, true},
        {"the setting", "\\tc\\bgi", (scratch / "setting").string(), kMissingDirectory, true},
        {"the package", "\\tc\\bgi", std::nullopt, "/usr/share/hershey-fonts", true},
        {"nowhere", "\\tc\\bgi", kMissingDirectory, kMissingDirectory, false},
    };
    for (const SearchCase& test : cases) {
        SCOPED_TRACE(test.name);
        GraphicsFixture screen(test.setting, test.packaged);
        screen.graphics.initgraph(nullptr, nullptr, test.initgraph_path);
        screen.graphics.settextstyle(3, 0, 4);
        screen.graphics.outtextxy(100, 100, "MENU");
        // A stroked font is recognised by its difference from the fallback drawing. When no font
        // file is found, the pixels must match font 0 at size 1 exactly, although size 4 was asked
        // for.
        EXPECT_EQ(screen.frame.pixels == fallback.pixels, !test.stroked);
        // Guards the comparison above: an empty frame would also differ from the fallback and pass
        // as stroked.
        EXPECT_GT(screen.count(15), 20);
        // The state keeps what was asked for, even when the drawing fell back.
        EXPECT_EQ(screen.graphics.state().font, 3);
        EXPECT_EQ(screen.graphics.state().text_size, 4);
    }
}

TEST(GraphicsWithoutScreen, TheFirstDrawingOperationReportsTheBgiErrorAndEndsWith255) {
    // Each operation runs on a fresh fixture, because the first one to fail ends the program and
    // no second could be observed on the same screen.
    const std::vector<std::pair<const char*, std::function<void(Graphics&)>>> first_operations = {
        {"clearviewport", [](Graphics& g) { g.clearviewport(); }},
        {"setbkcolor", [](Graphics& g) { g.setbkcolor(2); }},
        {"setcolor", [](Graphics& g) { g.setcolor(15); }},
        {"setlinestyle", [](Graphics& g) { g.setlinestyle(0, 1, 3); }},
        {"setfillstyle", [](Graphics& g) { g.setfillstyle(2, 2); }},
        {"rectangle", [](Graphics& g) { g.rectangle(10, 10, 630, 470); }},
        {"line", [](Graphics& g) { g.line(0, 0, 10, 10); }},
        {"fillellipse", [](Graphics& g) { g.fillellipse(50, 0, 50, 50); }},
        {"settextstyle", [](Graphics& g) { g.settextstyle(7, 0, 5); }},
        {"outtextxy", [](Graphics& g) { g.outtextxy(1, 1, "x"); }},
    };
    for (const auto& [name, operation] : first_operations) {
        SCOPED_TRACE(name);
        GraphicsFixture screen;
        // Makes the display refuse to open. initgraph itself reports nothing and returns, and the
        // error waits until something is drawn.
        screen.display.opens_ = false;
        screen.graphics.initgraph(nullptr, nullptr, "\\tc\\bgi");
        screen.graphics.closegraph();  // closing is no drawing: no error yet
        ::testing::internal::CaptureStdout();
        // Stays -1 if the operation returns normally, so a missing ProgramEnd shows as a wrong
        // status.
        int status = -1;
        try {
            operation(screen.graphics);
        } catch (const ProgramEnd& end) {
            status = end.status;
        }
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                  "\nBGI Error: Graphics not initialized (use 'initgraph')\n\n");
        EXPECT_EQ(status, 255);
        // The failed operation must leave the frame untouched.
        EXPECT_EQ(screen.count(0), kScreenWidth * kScreenHeight);
    }
}

// ---------------------------------------------------------------- Drawing kept until seen

// Drawing sequences on an opened screen, each run by a graphics that rasterises at once and by
// one that keeps its drawing until finish_drawing().
struct KeptDrawing {
    const char* name;
    std::function<void(Graphics&)> draw;
};
const KeptDrawing kKeptDrawings[] = {
    {"lines of both thicknesses, the second style set after the first line",
     [](Graphics& g) {
         g.setcolor(14);
         g.line(0, 0, 639, 479);
         g.setlinestyle(0, 1, 3);
         g.setcolor(2);
         g.line(0, 479, 639, 0);
         g.rectangle(10, 10, 630, 470);
     }},
    {"overlapping ellipses in every fill, each with the state of its own call",
     [](Graphics& g) {
         for (int pattern = 0; pattern <= 3; ++pattern) {
             g.setfillstyle(pattern, 9 + pattern);
             g.setcolor(pattern);
             g.fillellipse(100 + 60 * pattern, 200, 80, 50);
         }
         g.setlinestyle(0, 1, 3);
         g.fillellipse(620, 470, 50, 50);  // across the corner
     }},
    {"texts in a stroked font, font 0 scaled and a font number with no file",
     [](Graphics& g) {
         g.settextstyle(7, 0, 5);
         g.outtextxy(115, 200, "B O O K - S H O P");
         g.settextstyle(0, 0, 3);
         g.outtextxy(10, 10, "MENU");
         g.settextstyle(2, 0, 4);
         g.outtextxy(10, 400, "no such font");
         g.settextstyle(3, 0, 3);
     }},
    {"frames drawn and cleared, then the last one kept",
     [](Graphics& g) {
         for (int y = 0; y < 400; y += 40) {
             g.setfillstyle(2, 2);
             g.fillellipse(100, y, 50, 50);
             g.clearviewport();
             g.line(0, y, 639, y);
         }
     }},
    {"a background set between drawings",
     [](Graphics& g) {
         g.fillellipse(320, 240, 100, 100);
         g.setbkcolor(4);
         g.setcolor(0);
         g.line(0, 0, 639, 0);
     }},
    {"the screen opened again over what was drawn",
     [](Graphics& g) {
         g.settextstyle(4, 0, 4);
         g.outtextxy(100, 100, "gone");
         g.initgraph(nullptr, nullptr, "\\tc\\bgi");
         g.outtextxy(100, 100, "kept");
     }},
    {"more drawings than are kept at once",
     [](Graphics& g) {
         for (int i = 0; i < 5000; ++i) {
             g.setcolor(i % 16);
             g.line(i % 640, 0, 639 - i % 640, 479);
         }
     }},
};

TEST(GraphicsKeptDrawing, FinishedDrawsTheSamePixelsStateAndTraceAsDrawingAtOnce) {
    for (const KeptDrawing& each : kKeptDrawings) {
        SCOPED_TRACE(each.name);
        ScratchDir scratch;
        GraphicsFixture at_once;
        GraphicsFixture kept;
        kept.graphics.defer_drawing();
        ASSERT_TRUE(at_once.trace.open(testing::door_files(), (scratch / "at_once").string()));
        ASSERT_TRUE(kept.trace.open(testing::door_files(), (scratch / "kept").string()));
        for (GraphicsFixture* screen : {&at_once, &kept}) {
            screen->graphics.initgraph(nullptr, nullptr, "\\tc\\bgi");
            each.draw(screen->graphics);
        }
        kept.graphics.finish_drawing();
        EXPECT_TRUE(kept.frame.pixels == at_once.frame.pixels);
        EXPECT_EQ(kept.frame.background, at_once.frame.background);
        EXPECT_GT(at_once.count(0), 0);
        EXPECT_EQ(read_text(scratch / "kept"), read_text(scratch / "at_once"));
        const DrawingState& state = kept.graphics.state();
        const DrawingState& expected = at_once.graphics.state();
        EXPECT_EQ(std::tie(state.colour, state.fill_pattern, state.fill_colour,
                           state.line_thickness, state.font, state.text_size),
                  std::tie(expected.colour, expected.fill_pattern, expected.fill_colour,
                           expected.line_thickness, expected.font, expected.text_size));
        // Finishing again adds nothing.
        kept.graphics.finish_drawing();
        EXPECT_TRUE(kept.frame.pixels == at_once.frame.pixels);
    }
}

TEST(GraphicsKeptDrawing, NothingIsRasterisedUntilFinishedAndAClearDropsItUnseen) {
    GraphicsFixture kept;
    kept.graphics.defer_drawing();
    kept.graphics.initgraph(nullptr, nullptr, "\\tc\\bgi");
    kept.graphics.setfillstyle(1, 14);
    kept.graphics.fillellipse(320, 240, 100, 100);
    kept.graphics.rectangle(10, 10, 630, 470);
    EXPECT_EQ(kept.count(0), kScreenWidth * kScreenHeight) << "rasterised before anyone looked";
    kept.graphics.clearviewport();
    kept.graphics.line(0, 0, 639, 0);
    kept.graphics.finish_drawing();
    // Only what was drawn after the clear: the top row.
    EXPECT_EQ(kept.count(15), kScreenWidth);
    EXPECT_EQ(kept.count(14), 0);
    // What is finished stays until the next clear wipes it.
    kept.graphics.line(0, 479, 639, 479);
    EXPECT_EQ(kept.count(15), kScreenWidth);
    kept.graphics.clearviewport();
    kept.graphics.finish_drawing();
    EXPECT_EQ(kept.count(0), kScreenWidth * kScreenHeight);
}

}  // namespace
}  // namespace bookshop
