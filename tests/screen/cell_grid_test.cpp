// The screen as cells: borders as box-drawing characters where they can be seen, texts at
// their nearest cells over what lies behind them, console cells where they stand, and the
// picture in half blocks, braille or plain cells.
#include "screen/picture/cell_grid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "screen/drawing/graphics.h"
#include "screen/surface/console_text.h"
#include "screen/surface/frame.h"
#include "screen/trace/trace.h"
#include "tests/support/scripted_display.h"

namespace bookshop {
namespace {

// A screen drawn through the graphics operations, as the program draws it, read as cells.
struct DrawnFixture {
    DrawnFixture() : graphics(frame, text, display, trace, std::nullopt) {
        texts.keep_extents();
        borders.keep();
        graphics.note_texts_in(texts);
        graphics.note_borders_in(borders);
        std::int16_t driver = 0, mode = 0;
        graphics.initgraph(&driver, &mode, "");
    }

    CellGrid cells(CellPicture picture = CellPicture::half_blocks) const {
        return compose_cells(DrawnScreen{frame, text, texts, borders}, picture);
    }

    Frame frame;
    ConsoleText text;
    DrawnTexts texts;
    DrawnBorders borders;
    testing::ScriptedDisplay display;
    Trace trace;
    Graphics graphics;
};

// Row `row` of the grid's characters.
std::u32string row_of(const CellGrid& grid, int row) {
    std::u32string out;
    for (int column = 0; column < CellGrid::kColumns; ++column) {
        out.push_back(grid.at(column, row).character);
    }
    return out;
}

TEST(CellGrid, TheOperationFramesBorderIsBoxDrawingAroundTheScreen) {
    DrawnFixture screen;
    screen.graphics.setbkcolor(2);
    screen.graphics.setcolor(15);
    screen.graphics.setlinestyle(0, 1, 3);
    screen.graphics.rectangle(10, 10, 630, 470);
    const CellGrid grid = screen.cells();
    // x 10 and 630 lie in columns 1 and 78, y 10 and 470 in rows 0 and 29.
    const std::u32string top = row_of(grid, 0);
    EXPECT_EQ(top.substr(0, 3), U" \u250C\u2500");
    EXPECT_EQ(top.substr(77, 3), U"\u2500\u2510 ");
    EXPECT_EQ(row_of(grid, 15), U" \u2502" + std::u32string(76, U' ') + U"\u2502 ");
    EXPECT_EQ(row_of(grid, 29).substr(0, 2), U" \u2514");
    EXPECT_EQ(row_of(grid, 29).substr(78, 2), U"\u2518 ");
    EXPECT_EQ(grid.at(1, 0), (GridCell{U'\u250C', 15, 2}));
    EXPECT_EQ(grid.at(40, 15), (GridCell{U' ', 15, 2}));  // the thick line is no picture
}

TEST(CellGrid, BordersThatCannotBeSeenOrMeetAreDrawnAsTheyShow) {
    struct Case {
        const char* what;
        int colour;
        int left, top, right, bottom;
        int column, row;
        char32_t expected;
    };
    const Case cases[] = {
        // In colour 0 a border is the background's colour: nothing to see.
        {"in the background's colour", 0, 10, 10, 630, 470, 1, 0, U' '},
        {"given right to left", 15, 630, 470, 10, 10, 1, 0, U'\u250C'},
        {"within one row: a line", 15, 100, 20, 200, 24, 20, 1, U'\u2500'},
        {"off the screen's left: its right side", 15, -50, 100, 100, 200, 12, 8, U'\u2502'},
        {"off the screen's left: the top runs to the edge", 15, -50, 100, 100, 200, 0, 6,
         U'\u2500'},
    };
    for (const Case& row : cases) {
        DrawnFixture screen;
        screen.graphics.setcolor(row.colour);
        screen.graphics.rectangle(row.left, row.top, row.right, row.bottom);
        EXPECT_EQ(screen.cells().at(row.column, row.row).character, row.expected) << row.what;
    }
    // Two borders that cross make a cross.
    DrawnFixture screen;
    screen.graphics.rectangle(0, 0, 160, 160);
    screen.graphics.rectangle(80, 80, 240, 240);
    EXPECT_EQ(screen.cells().at(20, 5).character, U'\u253C');
}

TEST(CellGrid, ADrawnTextIsItsCharactersAtItsNearestCellOverWhatLiesBehindIt) {
    DrawnFixture screen;
    screen.graphics.setbkcolor(1);
    screen.graphics.setfillstyle(1, 3);
    screen.graphics.setcolor(3);
    screen.graphics.fillellipse(320, 240, 300, 200);
    screen.graphics.setcolor(0);
    screen.graphics.settextstyle(7, 0, 5);
    screen.graphics.outtextxy(115, 200, "B O O K");
    const CellGrid grid = screen.cells();
    // (115 + 4) / 8 = 14, (200 + 8) / 16 = 13.
    EXPECT_EQ(row_of(grid, 13).substr(14, 7), U"B O O K");
    EXPECT_EQ(grid.at(14, 13), (GridCell{U'B', 1, 3}));  // colour 0 shows as the background
    // Nothing of the picture stands right beside a word (the disc's black edge is there).
    EXPECT_EQ(grid.at(13, 13).character, U' ');
    // The text's strokes beyond its characters are not drawn as picture: the disc shows.
    for (int column = 21; column < 40; ++column) {
        EXPECT_EQ(grid.at(column, 13), (GridCell{U' ', 15, 3})) << column;
    }
}

TEST(CellGrid, ConsoleCellsStandWhereTheyAreAndHideWhatIsBehind) {
    DrawnFixture screen;
    screen.graphics.setbkcolor(4);
    screen.graphics.setcolor(14);
    screen.graphics.outtextxy(0, 16, "drawn under");
    screen.text.go_to(3, 2);
    screen.text.write("typed");
    const CellGrid grid = screen.cells();
    EXPECT_EQ(row_of(grid, 1).substr(0, 12), U"drtypednder ");
    EXPECT_EQ(grid.at(2, 1), (GridCell{U't', 15, 4}));
    EXPECT_EQ(grid.at(0, 1), (GridCell{U'd', 14, 4}));
    EXPECT_EQ(grid.cursor_column, 8);
    EXPECT_EQ(grid.cursor_row, 2);
}

TEST(CellGrid, ThePictureIsDrawnAsTheTerminalCanShowIt) {
    DrawnFixture screen;
    screen.graphics.setfillstyle(1, 3);
    screen.graphics.setcolor(3);
    // Rows 0 to 7 of cell row 10 (pixels 160 to 167) stay black, the rest is cyan.
    screen.graphics.fillellipse(320, 168 + 150, 300, 150);
    struct Case {
        CellPicture picture;
        int column, row;
        GridCell expected;
    };
    const Case cases[] = {
        {CellPicture::half_blocks, 40, 10, GridCell{U'\u2580', 0, 3}},
        {CellPicture::half_blocks, 40, 12, GridCell{U' ', 15, 3}},
        {CellPicture::half_blocks, 40, 5, GridCell{U' ', 15, 0}},
        {CellPicture::braille, 40, 10, GridCell{U'\u28E4', 15, 0}},
        {CellPicture::braille, 40, 12, GridCell{U'\u28FF', 15, 0}},
        {CellPicture::plain, 40, 12, GridCell{U'\u2588', 3, 3}},
        {CellPicture::plain, 40, 5, GridCell{U' ', 15, 0}},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(screen.cells(row.picture).at(row.column, row.row), row.expected)
            << static_cast<int>(row.picture) << " " << row.column << "," << row.row;
    }
}

}  // namespace
}  // namespace bookshop
