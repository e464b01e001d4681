// The screen as a grid of 80 x 30 character cells, one for each console cell, for a terminal:
// the console's text where it stands, the drawn texts at their nearest cells, rectangles as
// box-drawing characters and the rest of the picture approximated by cells. Each cell has a
// character and two of the 16 palette colours, so that each line of the grid reads as the
// screen does: text where the program wrote or drew text, borders only where it drew one.
#pragma once

#include <array>
#include <cstdint>

#include "screen/surface/console_text.h"
#include "screen/surface/drawn_borders.h"
#include "screen/surface/drawn_texts.h"
#include "screen/surface/frame.h"

namespace bookshop {

// How the picture (what is neither text nor border) is drawn in cells.
enum class CellPicture : std::uint8_t {
    // Upper half blocks: each cell's top and bottom halves in their own colours.
    half_blocks,
    // Braille patterns: 2 x 4 dots a cell where the picture differs from the background, for a
    // terminal without colours that can show them.
    braille,
    // A cell a colour, the one most of it has: a blank where that is the background, else a
    // full block in it. For terminals that show neither.
    plain,
};

struct GridCell {
    char32_t character = U' ';     // Unicode; the terminal's painter finds what it can show
    std::uint8_t foreground = 15;  // palette colours 0 to 15, as shown (colour 0 resolved)
    std::uint8_t background = 0;

    friend bool operator==(const GridCell&, const GridCell&) = default;
};

struct CellGrid {
    static constexpr int kColumns = ConsoleText::kColumns;
    static constexpr int kRows = ConsoleText::kRows;

    std::array<GridCell, kColumns * kRows> cells{};
    // Where the program waits for a typed key or line, from 1 like the console's; shown only
    // at such a wait.
    int cursor_column = 1;
    int cursor_row = 1;
    bool cursor_shown = false;

    GridCell& at(int column, int row) {
        return cells[static_cast<std::size_t>(row * kColumns + column)];
    }
    const GridCell& at(int column, int row) const {
        return cells[static_cast<std::size_t>(row * kColumns + column)];
    }  // column and row from 0

    friend bool operator==(const CellGrid&, const CellGrid&) = default;
};

struct DrawnScreen {
    const Frame& frame;
    const ConsoleText& text;
    const DrawnTexts& drawn_texts;
    const DrawnBorders& borders;
};

CellGrid compose_cells(const DrawnScreen& screen, CellPicture picture);

}  // namespace bookshop
