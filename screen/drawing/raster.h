// Pixel-level drawing into the frame: clipped points, thick lines, patterned ellipses.
#pragma once

#include <array>
#include <cstdint>

#include "screen/surface/frame.h"

namespace bookshop {

// An 8 x 8 fill bitmap aligned to screen coordinates: set bits take the fill colour,
// clear bits colour 0 (which shows as the background).
using FillPattern = std::array<std::uint8_t, 8>;

// Fill patterns by their number: 0 empty, 1 solid, 2 horizontal lines, 3 thin slanted lines.
const FillPattern& fill_pattern(int number);

inline void plot(Frame& frame, int x, int y, std::uint8_t colour) {
    if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight) {
        frame.at(x, y) = colour;
    }
}

// A line `thickness` pixels across, centred on the ideal line: widened vertically when
// the line is mostly horizontal and horizontally otherwise. Clipped to the screen.
void draw_line(Frame& frame, int x1, int y1, int x2, int y2, int thickness, std::uint8_t colour);

// The ellipse's inside in the pattern, then its outline, `thickness` pixels across and
// centred on the edge, in `outline_colour`. Clipped to the screen.
void fill_ellipse(Frame& frame, int centre_x, int centre_y, int x_radius, int y_radius,
                  const FillPattern& pattern, std::uint8_t fill_colour, int thickness,
                  std::uint8_t outline_colour);

}  // namespace bookshop
