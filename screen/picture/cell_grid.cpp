// The screen as character cells: picture, borders, drawn texts and console text, in that order.
#include "screen/picture/cell_grid.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "screen/surface/console_text.h"
#include "screen/surface/drawn_borders.h"
#include "screen/surface/drawn_texts.h"
#include "screen/surface/frame.h"
#include "screen/text/code_page_437.h"

namespace bookshop {
namespace {

constexpr int kCellWidth = ConsoleText::kCellWidth;
constexpr int kCellHeight = ConsoleText::kCellHeight;
constexpr int kHalfHeight = kCellHeight / 2;

constexpr char32_t kUpperHalfBlock = U'\u2580';
constexpr char32_t kFullBlock = U'\u2588';
constexpr char32_t kBrailleBlank = U'\u2800';

using ColourCounts = std::array<int, 16>;

// Floor division, for coordinates left of or above the screen.
int cell_of(int pixel, int cell_size) {
    return pixel >= 0 ? pixel / cell_size : -((-pixel + cell_size - 1) / cell_size);
}

// The nearest cell to a pixel coordinate (a cell's corner nearest it).
int nearest_cell(int pixel, int cell_size) {
    return cell_of(pixel + cell_size / 2, cell_size);
}

// What the screen shows and which pixels count for the picture: a drawn text's strokes are
// left out, so that the cells under a text show what lies behind it, and the text itself is
// written as characters.
class ShownPixels {
  public:
    explicit ShownPixels(const DrawnScreen& screen) : frame_(screen.frame) {
        background_ = static_cast<std::uint8_t>(screen.frame.background & 15);
        for (const DrawnText& text : screen.drawn_texts.texts()) {
            leave_out_strokes(text);
        }
    }

    std::uint8_t background() const { return background_; }

    // The colours of the pixels that count in the box, as shown.
    ColourCounts counts(int left, int top, int width, int height) const {
        ColourCounts counts{};
        for (int y = top; y < top + height; ++y) {
            for (int x = left; x < left + width; ++x) {
                const std::size_t at = static_cast<std::size_t>(y) * kScreenWidth + x;
                if (!left_out_.empty() && left_out_[at]) {
                    continue;
                }
                ++counts[shown(frame_.pixels[at])];
            }
        }
        return counts;
    }

    // The colour most of the counted pixels have; the background where none counts or on a tie
    // with it, else the lower colour on a tie.
    std::uint8_t most(const ColourCounts& counts) const {
        std::uint8_t best = background_;
        for (std::uint8_t colour = 0; colour < 16; ++colour) {
            if (counts[colour] > counts[best] ||
                (counts[colour] == counts[best] && colour < best && best != background_)) {
                best = colour;
            }
        }
        return best;
    }

    std::uint8_t shown(std::uint8_t index) const {
        const std::uint8_t colour = index & 15;
        return colour == 0 ? background_ : colour;
    }

  private:
    void leave_out_strokes(const DrawnText& text) {
        const int left = std::max(0, text.x);
        const int top = std::max(0, text.y);
        const int right = std::min(kScreenWidth, text.x + text.width);
        const int bottom = std::min(kScreenHeight, text.y + text.height);
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                const std::size_t at = static_cast<std::size_t>(y) * kScreenWidth + x;
                if ((frame_.pixels[at] & 15) == (text.colour & 15)) {
                    if (left_out_.empty()) {
                        left_out_.assign(frame_.pixels.size(), false);
                    }
                    left_out_[at] = true;
                }
            }
        }
    }

    const Frame& frame_;
    std::uint8_t background_ = 0;
    std::vector<bool> left_out_;  // empty while nothing is left out
};

ColourCounts added(const ColourCounts& one, const ColourCounts& other) {
    ColourCounts sum{};
    for (std::size_t colour = 0; colour < sum.size(); ++colour) {
        sum[colour] = one[colour] + other[colour];
    }
    return sum;
}

// A braille pattern of the cell: a dot for each 4 x 4 block where most counted pixels are not
// the background.
char32_t braille_cell(const ShownPixels& pixels, int left, int top) {
    // The dots' bits, by column and row of the 2 x 4 pattern.
    static constexpr int kDotBits[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
    int bits = 0;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 2; ++column) {
            const ColourCounts counts = pixels.counts(left + column * 4, top + row * 4, 4, 4);
            int ink = 0;
            for (std::uint8_t colour = 0; colour < 16; ++colour) {
                ink += colour == pixels.background() ? -counts[colour] : counts[colour];
            }
            if (ink > 0) {
                bits |= kDotBits[row][column];
            }
        }
    }
    return bits == 0 ? U' ' : kBrailleBlank + static_cast<char32_t>(bits);
}

void draw_picture(CellGrid& grid, const ShownPixels& pixels, CellPicture picture,
                  std::array<std::uint8_t, CellGrid::kColumns * CellGrid::kRows>& paper) {
    for (int row = 0; row < CellGrid::kRows; ++row) {
        for (int column = 0; column < CellGrid::kColumns; ++column) {
            const int left = column * kCellWidth;
            const int top = row * kCellHeight;
            const ColourCounts upper = pixels.counts(left, top, kCellWidth, kHalfHeight);
            const ColourCounts lower =
                pixels.counts(left, top + kHalfHeight, kCellWidth, kHalfHeight);
            const std::uint8_t whole = pixels.most(added(upper, lower));
            paper[static_cast<std::size_t>(row * CellGrid::kColumns + column)] = whole;
            GridCell& cell = grid.at(column, row);
            switch (picture) {
                case CellPicture::half_blocks: {
                    const std::uint8_t top_colour = pixels.most(upper);
                    const std::uint8_t bottom_colour = pixels.most(lower);
                    cell = top_colour == bottom_colour
                               ? GridCell{U' ', 15, top_colour}
                               : GridCell{kUpperHalfBlock, top_colour, bottom_colour};
                    break;
                }
                case CellPicture::braille:
                    cell = GridCell{braille_cell(pixels, left, top), 15, pixels.background()};
                    break;
                case CellPicture::plain:
                    cell = whole == pixels.background() ? GridCell{U' ', 15, whole}
                                                        : GridCell{kFullBlock, whole, whole};
                    break;
            }
        }
    }
}

// The sides that meet in a cell of a border.
enum Sides : std::uint8_t { kUp = 1, kDown = 2, kLeft = 4, kRight = 8 };

char32_t box_character(std::uint8_t sides) {
    // By the sides' bits: up, down, left, right.
    static constexpr char32_t kBox[16] = {
        U' ',      U'\u2575', U'\u2577', U'\u2502', U'\u2574', U'\u2518', U'\u2510', U'\u2524',
        U'\u2576', U'\u2514', U'\u250C', U'\u251C', U'\u2500', U'\u2534', U'\u252C', U'\u253C',
    };
    return kBox[sides & 15];
}

struct BorderCells {
    std::array<std::uint8_t, CellGrid::kColumns * CellGrid::kRows> sides{};
    std::array<std::uint8_t, CellGrid::kColumns * CellGrid::kRows> colour{};

    void mark(int column, int row, std::uint8_t side, std::uint8_t shown_colour) {
        if (column < 0 || column >= CellGrid::kColumns || row < 0 || row >= CellGrid::kRows) {
            return;
        }
        const auto at = static_cast<std::size_t>(row * CellGrid::kColumns + column);
        sides[at] |= side;
        colour[at] = shown_colour;
    }
};

// An edge off the screen is not drawn; the sides that reach it still run to the screen's edge.
void mark_border(BorderCells& cells, const DrawnBorder& border, std::uint8_t colour) {
    const int left_x = std::min(border.left, border.right);
    const int right_x = std::max(border.left, border.right);
    const int top_y = std::min(border.top, border.bottom);
    const int bottom_y = std::max(border.top, border.bottom);
    const int left = cell_of(left_x, kCellWidth);
    const int right = cell_of(right_x, kCellWidth);
    const int top = cell_of(top_y, kCellHeight);
    const int bottom = cell_of(bottom_y, kCellHeight);
    // Both edges in one row or column of cells are one edge there.
    const std::vector<int> rows =
        top == bottom ? std::vector<int>{top} : std::vector<int>{top, bottom};
    const std::vector<int> columns =
        left == right ? std::vector<int>{left} : std::vector<int>{left, right};
    for (const int row : rows) {
        for (int column = left; column <= right; ++column) {
            cells.mark(column, row,
                       static_cast<std::uint8_t>((column > left ? kLeft : 0) |
                                                 (column < right ? kRight : 0)),
                       colour);
        }
    }
    for (const int column : columns) {
        for (int row = top; row <= bottom; ++row) {
            cells.mark(
                column, row,
                static_cast<std::uint8_t>((row > top ? kUp : 0) | (row < bottom ? kDown : 0)),
                colour);
        }
    }
}

void draw_borders(CellGrid& grid, const DrawnScreen& screen, const ShownPixels& pixels,
                  const std::array<std::uint8_t, CellGrid::kColumns * CellGrid::kRows>& paper) {
    if (screen.borders.borders().empty()) {
        return;
    }
    BorderCells cells;
    for (const DrawnBorder& border : screen.borders.borders()) {
        mark_border(cells, border, pixels.shown(static_cast<std::uint8_t>(border.colour)));
    }
    for (std::size_t at = 0; at < cells.sides.size(); ++at) {
        // A border in the colour it lies on cannot be seen, and is not drawn.
        if (cells.sides[at] != 0 && cells.colour[at] != paper[at]) {
            grid.cells[at] = GridCell{box_character(cells.sides[at]), cells.colour[at], paper[at]};
        }
    }
}

char32_t unicode_of(std::uint8_t code_page_437_byte) {
    return code_page_437_byte < ' ' ? U' ' : code_page_437_characters()[code_page_437_byte];
}

bool is_picture(char32_t character) {
    return character == kUpperHalfBlock || character == kFullBlock ||
           (character > kBrailleBlank && character <= kBrailleBlank + 0xFF);
}

void clear_picture_at(CellGrid& grid, int column, int row,
                      const std::array<std::uint8_t, CellGrid::kColumns * CellGrid::kRows>& paper) {
    if (column < 0 || column >= CellGrid::kColumns) {
        return;
    }
    GridCell& cell = grid.at(column, row);
    if (is_picture(cell.character)) {
        cell =
            GridCell{U' ', 15, paper[static_cast<std::size_t>(row * CellGrid::kColumns + column)]};
    }
}

void draw_texts(CellGrid& grid, const DrawnScreen& screen, const ShownPixels& pixels,
                const std::array<std::uint8_t, CellGrid::kColumns * CellGrid::kRows>& paper) {
    for (const DrawnText& text : screen.drawn_texts.texts()) {
        const int row = nearest_cell(text.y, kCellHeight);
        if (row < 0 || row >= CellGrid::kRows) {
            continue;
        }
        const std::uint8_t colour = pixels.shown(static_cast<std::uint8_t>(text.colour));
        int column = nearest_cell(text.x, kCellWidth);
        // A picture's character right beside a word would be read as part of it.
        clear_picture_at(grid, column - 1, row, paper);
        clear_picture_at(grid, column + static_cast<int>(text.text.size()), row, paper);
        for (const char character : text.text) {
            if (column >= 0 && column < CellGrid::kColumns) {
                const auto at = static_cast<std::size_t>(row * CellGrid::kColumns + column);
                grid.cells[at] =
                    GridCell{unicode_of(static_cast<std::uint8_t>(character)), colour, paper[at]};
            }
            ++column;
        }
    }
}

// Written console cells hide the graphics: white on the background, as on the screen.
void draw_console(CellGrid& grid, const ConsoleText& text, std::uint8_t background) {
    for (int row = 1; row <= ConsoleText::kRows; ++row) {
        for (int column = 1; column <= ConsoleText::kColumns; ++column) {
            const TextCell cell = text.cell(column, row);
            if (cell.written) {
                grid.at(column - 1, row - 1) = GridCell{unicode_of(cell.character), 15, background};
            }
        }
    }
}

}  // namespace

CellGrid compose_cells(const DrawnScreen& screen, CellPicture picture) {
    const ShownPixels pixels(screen);
    CellGrid grid;
    std::array<std::uint8_t, CellGrid::kColumns * CellGrid::kRows> paper{};
    draw_picture(grid, pixels, picture, paper);
    draw_borders(grid, screen, pixels, paper);
    draw_texts(grid, screen, pixels, paper);
    draw_console(grid, screen.text, pixels.background());
    grid.cursor_column = screen.text.cursor_column();
    grid.cursor_row = screen.text.cursor_row();
    return grid;
}

}  // namespace bookshop
