// Paints the cells that changed, in one string of bytes for one write.
#include "screen/display/terminal_painter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include "screen/display/terminal_look.h"
#include "screen/picture/cell_grid.h"

namespace bookshop {
namespace {

// A terminal that knows it draws everything between these two at once; others ignore them.
constexpr std::string_view kBeginUpdate = "\x1b[?2026h";
constexpr std::string_view kEndUpdate = "\x1b[?2026l";

// A changed cell this near the last one written is reached by writing the cells between
// again, which costs less than moving the cursor.
constexpr int kLongestBridge = 4;

constexpr char32_t kFullBlock = U'\u2588';

// The terminal's number of a palette colour: the PC numbers blue 1 and red 4, terminals red 1
// and blue 4 (and so cyan 3 and brown 6, yellow 3 and cyan 6); the bright ones alike, from 8.
std::uint8_t terminal_colour(std::uint8_t palette_colour) {
    const int colour = palette_colour & 15;
    return static_cast<std::uint8_t>((colour & 0b1010) | ((colour & 1) << 2) | ((colour >> 2) & 1));
}

void append_utf8(char32_t character, std::string& out) {
    if (character < 0x80) {
        out.push_back(static_cast<char>(character));
    } else if (character < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (character >> 6)));
        out.push_back(static_cast<char>(0x80 | (character & 0x3F)));
    } else if (character < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (character >> 12)));
        out.push_back(static_cast<char>(0x80 | ((character >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (character & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (character >> 18)));
        out.push_back(static_cast<char>(0x80 | ((character >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((character >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (character & 0x3F)));
    }
}

// A box-drawing or block character as the VT100 line-drawing set's letter for it, and as plain
// ASCII where a terminal has not that set.
struct LineCharacter {
    char32_t character;
    char line_drawing;
    char ascii;
};
constexpr LineCharacter kLineCharacters[] = {
    {U'\u2500', 'q', '-'}, {U'\u2574', 'q', '-'}, {U'\u2576', 'q', '-'}, {U'\u2502', 'x', '|'},
    {U'\u2575', 'x', '|'}, {U'\u2577', 'x', '|'}, {U'\u250C', 'l', '+'}, {U'\u2510', 'k', '+'},
    {U'\u2514', 'm', '+'}, {U'\u2518', 'j', '+'}, {U'\u251C', 't', '+'}, {U'\u2524', 'u', '+'},
    {U'\u252C', 'w', '+'}, {U'\u2534', 'v', '+'}, {U'\u253C', 'n', '+'}, {kFullBlock, '0', '#'},
};

// What the terminal sends for `letter` of the line-drawing set, if it has it.
std::optional<char> line_drawing_byte(const std::string& pairs, char letter) {
    for (std::size_t at = 0; at + 1 < pairs.size(); at += 2) {
        if (pairs[at] == letter) {
            return pairs[at + 1];
        }
    }
    return std::nullopt;
}

}  // namespace

CellPicture cell_picture_for(const TerminalLook& look) {
    if (look.colours > 0) {
        return look.utf8 ? CellPicture::half_blocks : CellPicture::plain;
    }
    return look.braille ? CellPicture::braille : CellPicture::plain;
}

TerminalPainter::TerminalPainter(TerminalLook look) : look_(std::move(look)) {}

std::string TerminalPainter::shown_as(char32_t character, const GridCell& cell,
                                      bool& line_drawing) const {
    line_drawing = false;
    if (character == kFullBlock && look_.colours > 0 && cell.foreground == cell.background) {
        return " ";  // the background shows it
    }
    std::string out;
    if (look_.utf8 || character < 0x80) {
        append_utf8(character, out);
        return out;
    }
    for (const LineCharacter& line : kLineCharacters) {
        if (line.character == character) {
            if (const auto byte = line_drawing_byte(look_.line_drawing, line.line_drawing);
                byte && !look_.line_drawing_on.empty()) {
                line_drawing = true;
                return std::string(1, *byte);
            }
            return std::string(1, line.ascii);
        }
    }
    return "?";  // a character this terminal cannot show
}

void TerminalPainter::set_pen(std::string& out, const Pen& pen) {
    if (pen_ && pen_->foreground == pen.foreground && pen_->background == pen.background &&
        pen_->bold == pen.bold && pen_->line_drawing == pen.line_drawing) {
        return;
    }
    // Only a reset turns bold off; after one every colour is sent again.
    const bool reset = (!pen_ && !just_reset_) || (pen_ && pen_->bold && !pen.bold);
    if (reset) {
        if (!pen_ || pen_->line_drawing) {
            out += look_.line_drawing_off;
        }
        out += look_.reset;
    }
    const bool fresh = reset || !pen_;
    just_reset_ = false;
    if (pen.bold && (fresh || !pen_->bold)) {
        out += look_.bold;
    }
    if (look_.colours > 0) {
        if (fresh || pen_->foreground != pen.foreground) {
            out += look_.foreground[pen.foreground];
        }
        if (fresh || pen_->background != pen.background) {
            out += look_.background[pen.background];
        }
    }
    const bool drawing_lines = !fresh && pen_->line_drawing;
    if (pen.line_drawing != drawing_lines) {
        out += pen.line_drawing ? look_.line_drawing_on : look_.line_drawing_off;
    }
    pen_ = pen;
}

void TerminalPainter::write_cell(std::string& out, const GridCell& cell) {
    Pen pen;
    const std::string bytes = shown_as(cell.character, cell, pen.line_drawing);
    if (look_.colours == 16) {
        pen.foreground = terminal_colour(cell.foreground);
        pen.background = terminal_colour(cell.background);
    } else if (look_.colours == 8) {
        const std::uint8_t foreground = terminal_colour(cell.foreground);
        pen.foreground = foreground & 7;
        pen.bold = foreground >= 8;
        pen.background = terminal_colour(cell.background) & 7;
    }
    set_pen(out, pen);
    out += bytes;
}

std::string TerminalPainter::paint(const CellGrid& grid, int row, int column) {
    if (shown_ && *shown_ == grid) {
        return {};
    }
    std::string out(kBeginUpdate);
    out += look_.hide_cursor;
    if (!shown_) {
        pen_.reset();
        out += look_.line_drawing_off;
        out += look_.reset;
        out += look_.clear;
        just_reset_ = true;
    }
    for (int cell_row = 0; cell_row < CellGrid::kRows; ++cell_row) {
        int written_to = -1;  // the column after the last cell written on this row
        for (int cell_column = 0; cell_column < CellGrid::kColumns; ++cell_column) {
            if (shown_ && shown_->at(cell_column, cell_row) == grid.at(cell_column, cell_row)) {
                continue;
            }
            if (written_to >= 0 && cell_column - written_to <= kLongestBridge) {
                for (int between = written_to; between < cell_column; ++between) {
                    write_cell(out, grid.at(between, cell_row));
                }
            } else {
                out += look_.cursor_to(row + cell_row, column + cell_column);
            }
            write_cell(out, grid.at(cell_column, cell_row));
            written_to = cell_column + 1;
        }
    }
    if (grid.cursor_shown) {
        const int cursor_row = std::clamp(grid.cursor_row, 1, CellGrid::kRows) - 1;
        const int cursor_column = std::clamp(grid.cursor_column, 1, CellGrid::kColumns) - 1;
        out += look_.cursor_to(row + cursor_row, column + cursor_column);
        out += look_.show_cursor;
    }
    out += kEndUpdate;
    shown_ = grid;
    return out;
}

std::string TerminalPainter::ask_for_size(int columns, int rows) {
    shown_.reset();
    pen_.reset();
    just_reset_ = false;
    const std::string_view by = look_.utf8 ? " \u00D7 " : " x ";
    std::string out = look_.reset + look_.clear + look_.hide_cursor + look_.cursor_to(0, 0);
    out += "bookshop needs a terminal of at least 80";
    out += by;
    out += "30 characters; this one is " + std::to_string(columns);
    out += by;
    out += std::to_string(rows) + ". Please make it larger.";
    return out;
}

}  // namespace bookshop
