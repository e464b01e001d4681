// What a graphics operation draws, with all of the drawing state that its pixels depend on
// taken when it is called, so that it can be rasterised then or later with the same result:
// Graphics keeps drawings unrasterised until someone looks at the frame, and a clear drops
// them unseen.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "screen/drawing/raster.h"
#include "screen/drawing/stroked_font.h"
#include "screen/surface/frame.h"

namespace bookshop {

struct LineDrawing {
    int x1;
    int y1;
    int x2;
    int y2;
    int thickness;
    std::uint8_t colour;
};

struct EllipseDrawing {
    int centre_x;
    int centre_y;
    int x_radius;
    int y_radius;
    FillPattern pattern;
    std::uint8_t fill_colour;
    int thickness;
    std::uint8_t outline_colour;
};

// Text in font `font`: 0 is the 8 x 8 bitmap font, 3, 4, 7, 8 and 10 are stroked fonts.
struct TextDrawing {
    int x;
    int y;
    std::string text;
    int font;
    int size;
    std::uint8_t colour;
};

using Drawing = std::variant<LineDrawing, EllipseDrawing, TextDrawing>;

// Draws `drawing` into the frame. A text's font is found only now, in `fonts` from
// `font_directories`, so that text nobody sees never loads one: a stroked font whose file is
// missing draws in the bitmap font at size 1.
void rasterise(Frame& frame, const Drawing& drawing, FontLibrary& fonts,
               const std::vector<std::string>& font_directories);

}  // namespace bookshop
