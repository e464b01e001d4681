// Composes the shown image: the frame through the palette, console cells on top.
#include "screen/compose.h"

#include "screen/psf_font.h"

namespace bookshop {

namespace {

// Turns a frame of palette indices into colour pixels, then paints the console text over them.
// compose colours the whole frame before draw_cell touches the image, since the later write to a
// pixel wins. The frame and the text are only read.
constexpr std::uint32_t kCellBlack = 0x000000;
constexpr std::uint32_t kGlyphWhite = 0xFFFFFF;

// The console's fixed look: white glyph on a black cell, legible on every background.
void draw_cell(Image& image, const PsfFont& font, std::uint8_t character, int column, int row) {
    const int left = (column - 1) * ConsoleText::kCellWidth;
    const int top = (row - 1) * ConsoleText::kCellHeight;
    for (int y = 0; y < ConsoleText::kCellHeight; ++y) {
        std::uint32_t* pixel = &image[static_cast<std::size_t>(top + y) * kScreenWidth + left];
        for (int x = 0; x < ConsoleText::kCellWidth; ++x) {
            pixel[x] = font.pixel(character, x, y) ? kGlyphWhite : kCellBlack;
        }
    }
}

}  // namespace

Image compose(const Frame& frame, const ConsoleText& text) {
    auto palette = kVgaPalette;
    // A copy, so the background colour takes over index 0 alone; the mask brings a background of
    // 17 to entry 1.
    palette[0] = kVgaPalette[static_cast<std::size_t>(frame.background) & 15];

    Image image(frame.pixels.size());
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
        image[i] = palette[frame.pixels[i] & 15];
    }

    const PsfFont* font = nullptr;
    for (int row = 1; row <= ConsoleText::kRows; ++row) {
        for (int column = 1; column <= ConsoleText::kColumns; ++column) {
            const TextCell& cell = text.cell(column, row);
            // A written space still covers its cell in black, while an unwritten cell lets the
            // frame show.
            if (!cell.written) {
                continue;
            }
            if (font == nullptr) {
                font = &console_font_8x16();
            }
            draw_cell(image, *font, cell.character, column, row);
        }
    }
    return image;
}

}  // namespace bookshop
