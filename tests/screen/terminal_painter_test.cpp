// Painting cells on a terminal: only what changed, in the terminal's own colour numbers, each
// character as the terminal can show it, the cursor only at a wait.
#include "screen/display/terminal_painter.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include "screen/display/terminal_look.h"
#include "screen/picture/cell_grid.h"

namespace bookshop {
namespace {

constexpr const char* kBegin = "\x1b[?2026h";
constexpr const char* kEnd = "\x1b[?2026l";

// A terminal whose every sequence is a readable word.
TerminalLook word_look(int colours, bool utf8 = true) {
    TerminalLook look;
    look.colours = colours;
    look.utf8 = utf8;
    look.reset = "{reset}";
    look.clear = "{clear}";
    look.bold = "{bold}";
    look.hide_cursor = "{hide}";
    look.show_cursor = "{show}";
    for (int colour = 0; colour < 16; ++colour) {
        const int sent = colours == 16 ? colour : colour & 7;
        look.foreground[static_cast<std::size_t>(colour)] = "{f" + std::to_string(sent) + "}";
        look.background[static_cast<std::size_t>(colour)] = "{b" + std::to_string(sent) + "}";
    }
    look.cursor_to = [](int row, int column) {
        return "{" + std::to_string(row) + "," + std::to_string(column) + "}";
    };
    return look;
}

// A grid of blanks on black with one cell set.
CellGrid grid_with(int column, int row, GridCell cell) {
    CellGrid grid;
    grid.at(column, row) = cell;
    return grid;
}

TEST(TerminalPainter, OnlyChangedCellsArePaintedAfterTheFirstPaint) {
    TerminalPainter painter(word_look(16));
    const std::string first = painter.paint(CellGrid{}, 0, 0);
    EXPECT_TRUE(first.starts_with(std::string(kBegin) + "{hide}{reset}{clear}{0,0}{f15}{b0} "))
        << first.substr(0, 60);
    EXPECT_EQ(painter.paint(CellGrid{}, 0, 0), "") << "nothing changed, nothing written";

    // Two cells close together are one run; a cell further on is reached by a move.
    CellGrid changed;
    changed.at(10, 5) = GridCell{U'a', 15, 0};
    changed.at(13, 5) = GridCell{U'b', 15, 0};
    changed.at(60, 5) = GridCell{U'c', 15, 0};
    EXPECT_EQ(painter.paint(changed, 0, 0), std::string(kBegin) + "{hide}{5,10}a  b{5,60}c" + kEnd);
    // Placed lower and further right in a larger terminal, after a resize.
    painter.forget();
    const std::string moved = painter.paint(changed, 3, 7);
    EXPECT_NE(moved.find("{3,7}"), std::string::npos);
    EXPECT_NE(moved.find("{8,7}" + std::string(10, ' ') + "a  b"), std::string::npos);
}

TEST(TerminalPainter, PaletteColoursAreTheTerminalsNumbersForThem) {
    struct Case {
        int colours;
        std::uint8_t foreground, background;
        const char* expected;  // what the cell's colours are sent as
    };
    const Case cases[] = {
        {16, 1, 4, "{f4}{b1}"},        // blue text on red
        {16, 3, 6, "{f6}{b3}"},        // cyan on brown
        {16, 9, 14, "{f12}{b11}"},     // light blue on yellow
        {16, 8, 7, "{f8}{b7}"},        // dark grey on light grey
        {8, 14, 2, "{bold}{f3}{b2}"},  // yellow as bold brown
        {8, 10, 9, "{bold}{f2}{b4}"},  // no bright background: light blue as blue
        {0, 14, 2, ""},
    };
    for (const Case& row : cases) {
        // Light grey blanks first, which are not bold in any look.
        CellGrid grey;
        grey.cells.fill(GridCell{U' ', 7, 0});
        TerminalPainter painter(word_look(row.colours));
        static_cast<void>(painter.paint(grey, 0, 0));
        grey.at(0, 0) = GridCell{U'x', row.foreground, row.background};
        const std::string painted = painter.paint(grey, 0, 0);
        EXPECT_EQ(painted, std::string(kBegin) + "{hide}{0,0}" + row.expected + "x" + kEnd)
            << row.colours << " " << int{row.foreground} << " " << int{row.background};
    }
}

TEST(TerminalPainter, BoldIsTurnedOffByAResetThatSetsBothColoursAgain) {
    TerminalPainter painter(word_look(8));
    static_cast<void>(painter.paint(CellGrid{}, 0, 0));  // white: bold light grey
    CellGrid grey;
    grey.at(0, 0) = GridCell{U'x', 7, 2};
    EXPECT_EQ(painter.paint(grey, 0, 0),
              std::string(kBegin) + "{hide}{0,0}{reset}{f7}{b2}x" + kEnd);
}

TEST(TerminalPainter, CharactersAreSentAsTheTerminalCanShowThem) {
    struct Case {
        const char* what;
        bool utf8;
        const char* line_drawing;
        int colours;
        GridCell cell;
        const char* expected;
    };
    const Case cases[] = {
        {"UTF-8 box drawing", true, "", 16, {U'\u250C', 15, 0}, "\xe2\x94\x8c"},
        {"UTF-8 half block", true, "", 16, {U'\u2580', 3, 0}, "{f6}\xe2\x96\x80"},
        {"line-drawing set", false, "lkqq", 16, {U'\u250C', 15, 0}, "{on}k"},
        {"no line-drawing set", false, "", 16, {U'\u250C', 15, 0}, "+"},
        {"no line-drawing set, a line", false, "", 16, {U'\u2500', 15, 0}, "-"},
        {"a full block in colour is its background", false, "", 16, {U'\u2588', 4, 4}, "{f1}{b1} "},
        {"a full block without colour", false, "", 0, {U'\u2588', 4, 4}, "#"},
        {"a letter beyond ASCII", false, "", 16, {U'\u00E9', 15, 0}, "?"},
        {"UTF-8 letter", true, "", 16, {U'\u00E9', 15, 0}, "\xc3\xa9"},
    };
    for (const Case& row : cases) {
        TerminalLook look = word_look(row.colours, row.utf8);
        look.line_drawing = row.line_drawing;
        look.line_drawing_on = "{on}";
        look.line_drawing_off = "{off}";
        TerminalPainter painter(look);
        static_cast<void>(painter.paint(CellGrid{}, 0, 0));
        const std::string painted = painter.paint(grid_with(0, 0, row.cell), 0, 0);
        EXPECT_EQ(painted, std::string(kBegin) + "{hide}{0,0}" + row.expected + kEnd) << row.what;
    }
}

TEST(TerminalPainter, TheCursorShowsWhereTheProgramWaitsOnly) {
    TerminalPainter painter(word_look(16));
    static_cast<void>(painter.paint(CellGrid{}, 0, 0));
    CellGrid waiting;
    waiting.cursor_shown = true;
    waiting.cursor_column = 42;
    waiting.cursor_row = 7;
    EXPECT_EQ(painter.paint(waiting, 2, 10), std::string(kBegin) + "{hide}{8,51}{show}" + kEnd);
    waiting.cursor_shown = false;
    EXPECT_EQ(painter.paint(waiting, 2, 10), std::string(kBegin) + "{hide}" + kEnd);
}

TEST(TerminalPainter, ATerminalTooSmallIsAskedToGrow) {
    TerminalPainter painter(word_look(16));
    EXPECT_EQ(painter.ask_for_size(60, 20),
              "{reset}{clear}{hide}{0,0}bookshop needs a terminal of at least 80 \u00D7 30 "
              "characters; this one is 60 \u00D7 20. Please make it larger.");
    // What was painted before is not there any more.
    EXPECT_TRUE(painter.paint(CellGrid{}, 0, 0).find("{clear}") != std::string::npos);
}

}  // namespace
}  // namespace bookshop
