// Composes the shown image: the frame through the palette, console cells on top.
#include "screen/picture/compose.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "screen/drawing/psf_font.h"
#include "screen/picture/image.h"
#include "screen/surface/console_text.h"
#include "screen/surface/frame.h"

namespace bookshop {

namespace {

constexpr std::uint32_t kGlyphWhite = 0xFFFFFF;

using GlyphRows = std::array<std::array<std::uint8_t, ConsoleText::kCellHeight>, 256>;

// The console font's rows as bit masks (bit 7 is the left pixel), read once: a screen
// full of text then costs a table look-up per row instead of a call per pixel.
const GlyphRows& console_glyph_rows() {
    static const GlyphRows rows = [] {
        const PsfFont& font = console_font_8x16();
        GlyphRows built{};
        for (int character = 0; character < 256; ++character) {
            for (int y = 0; y < ConsoleText::kCellHeight; ++y) {
                for (int x = 0; x < ConsoleText::kCellWidth; ++x) {
                    if (font.pixel(static_cast<std::uint8_t>(character), x, y)) {
                        built[character][y] |= static_cast<std::uint8_t>(0x80 >> x);
                    }
                }
            }
        }
        return built;
    }();
    return rows;
}

// A written cell is a white glyph on colour 0, which shows as the background: the text sits
// directly on the screen's colour, and the cell still hides the graphics under it.
void draw_cell(Image& image, const GlyphRows& glyphs, std::uint8_t character, int column, int row,
               std::uint32_t cell_colour) {
    const int left = (column - 1) * ConsoleText::kCellWidth;
    const int top = (row - 1) * ConsoleText::kCellHeight;
    for (int y = 0; y < ConsoleText::kCellHeight; ++y) {
        std::uint32_t* pixel = &image[static_cast<std::size_t>(top + y) * kScreenWidth + left];
        const std::uint8_t bits = glyphs[character][y];
        for (int x = 0; x < ConsoleText::kCellWidth; ++x) {
            pixel[x] = (bits & (0x80 >> x)) != 0 ? kGlyphWhite : cell_colour;
        }
    }
}

}  // namespace

Image compose(const Frame& frame, const ConsoleText& text) {
    auto palette = kVgaPalette;
    palette[0] = kVgaPalette[static_cast<std::size_t>(frame.background) & 15];

    Image image(frame.pixels.size());
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
        image[i] = palette[frame.pixels[i] & 15];
    }

    const GlyphRows* glyphs = nullptr;
    for (int row = 1; row <= ConsoleText::kRows; ++row) {
        for (int column = 1; column <= ConsoleText::kColumns; ++column) {
            const TextCell& cell = text.cell(column, row);
            if (!cell.written) {
                continue;
            }
            if (glyphs == nullptr) {
                glyphs = &console_glyph_rows();
            }
            draw_cell(image, *glyphs, cell.character, column, row, palette[0]);
        }
    }
    return image;
}

}  // namespace bookshop
