// What a graphics operation draws, rasterised into the frame.
#include "screen/drawing/deferred_drawing.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "screen/drawing/psf_font.h"
#include "screen/drawing/raster.h"
#include "screen/drawing/stroked_font.h"
#include "screen/surface/frame.h"

namespace bookshop {
namespace {

// Font 0: the 8 x 8 console glyphs, each pixel drawn as a size x size square.
void draw_bitmap_text(Frame& frame, int x, int y, std::string_view text, int size,
                      std::uint8_t colour) {
    const PsfFont& font = console_font_8x8();
    for (const char character : text) {
        // A plain char can be signed, so without the cast a code such as 200 could reach the font
        // as a negative glyph number.
        const auto byte = static_cast<std::uint8_t>(character);
        for (int row = 0; row < font.height(); ++row) {
            for (int column = 0; column < font.width(); ++column) {
                if (!font.pixel(byte, column, row)) {
                    continue;
                }
                // One glyph pixel becomes a block of the frame: with x 10, y 20 and size 2, the
                // pixel in column 3, row 2 fills x 16 to 17 and y 24 to 25. A size of 0 or less
                // draws nothing.
                for (int dy = 0; dy < size; ++dy) {
                    for (int dx = 0; dx < size; ++dx) {
                        plot(frame, x + column * size + dx, y + row * size + dy, colour);
                    }
                }
            }
        }
        x += font.width() * size;
    }
}

// The visitor rasterise() hands to std::visit, where the kind of drawing held picks the overload.
// A new alternative in Drawing needs an overload here, or the visit does not compile.
struct Rasteriser {
    Frame& frame;
    FontLibrary& fonts;
    const std::vector<std::string>& font_directories;

    void operator()(const LineDrawing& line) const {
        draw_line(frame, line.x1, line.y1, line.x2, line.y2, line.thickness, line.colour);
    }
    void operator()(const EllipseDrawing& ellipse) const {
        fill_ellipse(frame, ellipse.centre_x, ellipse.centre_y, ellipse.x_radius, ellipse.y_radius,
                     ellipse.pattern, ellipse.fill_colour, ellipse.thickness,
                     ellipse.outline_colour);
    }
    void operator()(const TextDrawing& text) const {
        if (text.font == 0) {
            draw_bitmap_text(frame, text.x, text.y, text.text, text.size, text.colour);
        } else if (const StrokedFont* font = fonts.find(text.font, font_directories)) {
            font->draw(frame, text.x, text.y, text.text, text.size, text.colour);
        } else {
            // The size asked for is ignored here. Graphics::drawn_text() measures this same
            // fallback at size 1, so the two must change together or recorded extents no longer
            // match the pixels.
            draw_bitmap_text(frame, text.x, text.y, text.text, 1, text.colour);
        }
    }
};

}  // namespace

void rasterise(Frame& frame, const Drawing& drawing, FontLibrary& fonts,
               const std::vector<std::string>& font_directories) {
    std::visit(Rasteriser{frame, fonts, font_directories}, drawing);
}

}  // namespace bookshop
