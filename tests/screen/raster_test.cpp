// Rasterising: lines and ellipses drawn in row spans set exactly the pixels that their
// definitions give, for many random shapes, thicknesses, patterns and clippings.
#include "screen/drawing/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <cstdint>
#include "screen/surface/frame.h"

namespace bookshop {
namespace {

// The shapes as they are defined, tested pixel by pixel: a line's pixels are those nearest the
// ideal line between its ends, an ellipse's those that satisfy its inequality. The yardstick
// that the span drawing (which steps through errors and half-widths) must match.
namespace by_definition {

void set_pixel(Frame& frame, long long x, long long y, std::uint8_t colour) {
    if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight) {
        frame.at(static_cast<int>(x), static_cast<int>(y)) = colour;
    }
}

// On a line `run` steps long that rises `rise` steps (rise <= run), the offset at step `step`
// of the point nearest the ideal line: rise * step / run rounded to the nearest whole number,
// a half rounded toward the start.
long long nearest_offset(long long step, long long run, long long rise) {
    // The smallest j with j - rise * step / run >= -1/2.
    const long long twice_past = 2 * rise * step - run;
    return twice_past <= 0 ? 0 : (twice_past + 2 * run - 1) / (2 * run);
}

// A line `thickness` pixels across. Mostly horizontal (|dx| >= |dy|): each column from x1 to
// x2 holds the pixel nearest the ideal line, with (thickness - 1) / 2 pixels above it and the
// rest below. Steeper: each row from y1 to y2, widened to the left and the right likewise.
void draw_line(Frame& frame, int x1, int y1, int x2, int y2, int thickness, std::uint8_t colour) {
    if (thickness < 1) {
        return;
    }
    const int before = (thickness - 1) / 2;
    const int after = thickness - 1 - before;
    const long long dx = std::abs(x2 - x1);
    const long long dy = std::abs(y2 - y1);
    const bool shallow = dx >= dy;
    const long long run = shallow ? dx : dy;
    const long long rise = shallow ? dy : dx;
    const int along_from = shallow ? x1 : y1;
    const int across_from = shallow ? y1 : x1;
    const int along_step = (shallow ? x1 < x2 : y1 < y2) ? 1 : -1;
    const int across_step = (shallow ? y1 < y2 : x1 < x2) ? 1 : -1;
    for (long long step = 0; step <= run; ++step) {
        const long long along = along_from + along_step * step;
        const long long centre = across_from + across_step * nearest_offset(step, run, rise);
        for (long long across = centre - before; across <= centre + after; ++across) {
            if (shallow) {
                set_pixel(frame, along, across, colour);
            } else {
                set_pixel(frame, across, along, colour);
            }
        }
    }
}

// Whether (dx, dy) from the centre satisfies (dx / rx)^2 + (dy / ry)^2 <= 1, in whole numbers;
// a radius of 0 makes the ellipse a line, two make it a point.
bool in_ellipse(long long dx, long long dy, long long x_radius, long long y_radius) {
    return std::abs(dx) <= x_radius && std::abs(dy) <= y_radius &&
           dx * dx * y_radius * y_radius + dy * dy * x_radius * x_radius <=
               x_radius * x_radius * y_radius * y_radius;
}

// The ellipse's pixels in the pattern; then the outline: the pixels of the ellipse grown by
// half the thickness that are not strictly inside (the pixel and its four neighbours) the one
// shrunk by as much.
void fill_ellipse(Frame& frame, int centre_x, int centre_y, int x_radius, int y_radius,
                  const FillPattern& pattern, std::uint8_t fill_colour, int thickness,
                  std::uint8_t outline_colour) {
    x_radius = std::abs(x_radius);
    y_radius = std::abs(y_radius);
    for (int dy = -y_radius; dy <= y_radius; ++dy) {
        for (int dx = -x_radius; dx <= x_radius; ++dx) {
            const int x = centre_x + dx;
            const int y = centre_y + dy;
            if (in_ellipse(dx, dy, x_radius, y_radius)) {
                const bool set = (pattern[y & 7] & (0x80 >> (x & 7))) != 0;
                set_pixel(frame, x, y, set ? fill_colour : 0);
            }
        }
    }
    const int before = (thickness - 1) / 2;
    const int after = thickness - 1 - before;
    const int outer_rx = x_radius + after;
    const int outer_ry = y_radius + after;
    const int inner_rx = x_radius - before;
    const int inner_ry = y_radius - before;
    const auto in_inner = [&](int dx, int dy) {
        return inner_rx >= 0 && inner_ry >= 0 && in_ellipse(dx, dy, inner_rx, inner_ry);
    };
    for (int dy = -outer_ry; dy <= outer_ry; ++dy) {
        for (int dx = -outer_rx; dx <= outer_rx; ++dx) {
            const bool strictly_inside = in_inner(dx, dy) && in_inner(dx - 1, dy) &&
                                         in_inner(dx + 1, dy) && in_inner(dx, dy - 1) &&
                                         in_inner(dx, dy + 1);
            if (in_ellipse(dx, dy, outer_rx, outer_ry) && !strictly_inside) {
                set_pixel(frame, centre_x + dx, centre_y + dy, outline_colour);
            }
        }
    }
}

}  // namespace by_definition

// Both frames start from the same noise, so that a pixel wrongly left alone shows too.
struct TwoFrames {
    explicit TwoFrames(std::mt19937& random) {
        std::uniform_int_distribution<int> colour(0, 15);
        for (std::uint8_t& pixel : spans.pixels) {
            pixel = static_cast<std::uint8_t>(colour(random));
        }
        defined = spans;
    }
    Frame spans;
    Frame defined;
};

// The first pixel where the frames differ, as "(x, y): spans a, defined b", or "".
std::string first_difference(const TwoFrames& frames) {
    if (frames.spans.pixels == frames.defined.pixels) {
        return "";
    }
    const auto [in_spans, in_defined] = std::mismatch(
        frames.spans.pixels.begin(), frames.spans.pixels.end(), frames.defined.pixels.begin());
    const auto index = in_spans - frames.spans.pixels.begin();
    return "(" + std::to_string(index % kScreenWidth) + ", " +
           std::to_string(index / kScreenWidth) + "): spans " + std::to_string(*in_spans) +
           ", defined " + std::to_string(*in_defined);
}

TEST(Raster, LinesOfEveryDirectionThicknessAndClippingSetThePixelsTheirDefinitionGives) {
    std::mt19937 random(20261223);
    TwoFrames frames(random);
    // Ends up to 100 px beside the screen, so that lines cross every edge and corner.
    std::uniform_int_distribution<int> x_end(-100, kScreenWidth + 100);
    std::uniform_int_distribution<int> y_end(-100, kScreenHeight + 100);
    std::uniform_int_distribution<int> short_offset(-12, 12);
    std::uniform_int_distribution<int> thickness(-1, 7);
    std::uniform_int_distribution<int> colour(0, 15);
    for (int line = 0; line < 3000; ++line) {
        const int x1 = x_end(random);
        const int y1 = y_end(random);
        // Every third line is short: steep and shallow slopes near 1 and single points.
        const bool short_line = line % 3 == 0;
        const int x2 = short_line ? x1 + short_offset(random) : x_end(random);
        const int y2 = short_line ? y1 + short_offset(random) : y_end(random);
        const int width = thickness(random);
        const auto ink = static_cast<std::uint8_t>(colour(random));
        draw_line(frames.spans, x1, y1, x2, y2, width, ink);
        by_definition::draw_line(frames.defined, x1, y1, x2, y2, width, ink);
        ASSERT_EQ(first_difference(frames), "")
            << "line " << x1 << ' ' << y1 << ' ' << x2 << ' ' << y2 << " thickness " << width;
    }
}

TEST(Raster, EllipsesOfEveryPatternThicknessAndClippingSetThePixelsTheirDefinitionGives) {
    std::mt19937 random(1223);
    TwoFrames frames(random);
    std::uniform_int_distribution<int> centre_x(-60, kScreenWidth + 60);
    std::uniform_int_distribution<int> centre_y(-60, kScreenHeight + 60);
    std::uniform_int_distribution<int> radius(-4, 160);
    std::uniform_int_distribution<int> thickness(1, 6);
    std::uniform_int_distribution<int> pattern(0, 3);
    std::uniform_int_distribution<int> colour(0, 15);
    for (int ellipse = 0; ellipse < 1500; ++ellipse) {
        const int x = centre_x(random);
        const int y = centre_y(random);
        const int x_radius = radius(random);
        const int y_radius = radius(random);
        const int width = thickness(random);
        const FillPattern& fill = fill_pattern(pattern(random));
        const auto fill_colour = static_cast<std::uint8_t>(colour(random));
        const auto outline_colour = static_cast<std::uint8_t>(colour(random));
        fill_ellipse(frames.spans, x, y, x_radius, y_radius, fill, fill_colour, width,
                     outline_colour);
        by_definition::fill_ellipse(frames.defined, x, y, x_radius, y_radius, fill, fill_colour,
                                    width, outline_colour);
        ASSERT_EQ(first_difference(frames), "") << "ellipse " << x << ' ' << y << ' ' << x_radius
                                                << ' ' << y_radius << " thickness " << width;
    }
}

}  // namespace
}  // namespace bookshop
