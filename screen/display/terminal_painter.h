// Paints the grid of cells (screen/picture/cell_grid.h) on a terminal: only the cells that
// changed since the last paint, each in the nearest colours the terminal has, each character
// as the terminal can show it, in one write so that nothing flickers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "screen/display/terminal_look.h"
#include "screen/picture/cell_grid.h"

namespace bookshop {

// How the picture is drawn in cells on a terminal of this look.
CellPicture cell_picture_for(const TerminalLook& look);

class TerminalPainter {
  public:
    explicit TerminalPainter(TerminalLook look);

    const TerminalLook& look() const { return look_; }

    // The bytes that make the terminal show `grid` with its top-left cell at (row, column)
    // from 0, given what it shows now: everything after `forget`, else what changed.
    std::string paint(const CellGrid& grid, int row, int column);
    // The terminal's screen is not what was painted (a new size, the first paint).
    void forget() { shown_.reset(); }
    // The bytes that clear the screen and ask for a larger terminal.
    std::string ask_for_size(int columns, int rows);

  private:
    struct Pen {
        std::uint8_t foreground = 0;
        std::uint8_t background = 0;
        bool bold = false;
        bool line_drawing = false;
    };

    void write_cell(std::string& out, const GridCell& cell);
    void set_pen(std::string& out, const Pen& pen);
    // The bytes the terminal shows `character` with, and whether they are of the line-drawing
    // set; `cell` is what it stands in.
    std::string shown_as(char32_t character, const GridCell& cell, bool& line_drawing) const;

    TerminalLook look_;
    std::optional<CellGrid> shown_;
    std::optional<Pen> pen_;   // unknown at first and after anything else was written
    bool just_reset_ = false;  // the pen is unknown, but the attributes were just reset
};

}  // namespace bookshop
