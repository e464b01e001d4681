// Rasterising: lines and ellipses drawn in row spans set exactly the pixels that plotting them
// one pixel at a time sets, for many random shapes, thicknesses, patterns and clippings.
#include "screen/drawing/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace bookshop {
namespace {

// The drawing one pixel at a time, as the program did before it drew spans: the yardstick
// that the span drawing must match pixel for pixel.
namespace pixel_by_pixel {

void set_pixel(Frame& frame, int x, int y, std::uint8_t colour) {
    if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight) {
        frame.at(x, y) = colour;
    }
}

void draw_line(Frame& frame, int x1, int y1, int x2, int y2, int thickness, std::uint8_t colour) {
    const int before = (thickness - 1) / 2;
    const int after = thickness - 1 - before;
    const int dx = std::abs(x2 - x1);
    const int dy = std::abs(y2 - y1);
    const int step_x = x1 < x2 ? 1 : -1;
    const int step_y = y1 < y2 ? 1 : -1;
    int error = dx - dy;
    int x = x1;
    int y = y1;
    while (true) {
        for (int across = -before; across <= after; ++across) {
            if (dx >= dy) {
                set_pixel(frame, x, y + across, colour);
            } else {
                set_pixel(frame, x + across, y, colour);
            }
        }
        if (x == x2 && y == y2) {
            break;
        }
        const int doubled = 2 * error;
        if (doubled > -dy) {
            error -= dy;
            x += step_x;
        }
        if (doubled < dx) {
            error += dx;
            y += step_y;
        }
    }
}

// Entry dy + y_radius: the largest w with (w / rx)^2 + (dy / ry)^2 <= 1.
std::vector<int> half_widths(int x_radius, int y_radius) {
    std::vector<int> widths(2 * y_radius + 1, 0);
    if (y_radius == 0) {
        widths[0] = x_radius;
        return widths;
    }
    const long long rx2 = static_cast<long long>(x_radius) * x_radius;
    const long long ry2 = static_cast<long long>(y_radius) * y_radius;
    for (int dy = 0; dy <= y_radius; ++dy) {
        const long long limit = rx2 * ry2 - static_cast<long long>(dy) * dy * rx2;
        long long w = static_cast<long long>(std::sqrt(static_cast<double>(limit) / ry2));
        while (w > 0 && w * w * ry2 > limit) {
            --w;
        }
        while ((w + 1) * (w + 1) * ry2 <= limit) {
            ++w;
        }
        widths[y_radius + dy] = widths[y_radius - dy] = static_cast<int>(w);
    }
    return widths;
}

void fill_ellipse(Frame& frame, int centre_x, int centre_y, int x_radius, int y_radius,
                  const FillPattern& pattern, std::uint8_t fill_colour, int thickness,
                  std::uint8_t outline_colour) {
    x_radius = std::abs(x_radius);
    y_radius = std::abs(y_radius);
    const std::vector<int> inside = half_widths(x_radius, y_radius);
    for (int dy = -y_radius; dy <= y_radius; ++dy) {
        const int y = centre_y + dy;
        const int w = inside[dy + y_radius];
        for (int x = centre_x - w; x <= centre_x + w; ++x) {
            const bool set = (pattern[y & 7] & (0x80 >> (x & 7))) != 0;
            set_pixel(frame, x, y, set ? fill_colour : 0);
        }
    }
    const int before = (thickness - 1) / 2;
    const int after = thickness - 1 - before;
    const int outer_rx = x_radius + after;
    const int outer_ry = y_radius + after;
    const int inner_rx = x_radius - before;
    const int inner_ry = y_radius - before;
    const std::vector<int> outer = half_widths(outer_rx, outer_ry);
    std::vector<int> inner;
    if (inner_rx >= 0 && inner_ry >= 0) {
        inner = half_widths(inner_rx, inner_ry);
    }
    const auto inner_width = [&](int dy) {
        return dy < -inner_ry || dy > inner_ry || inner.empty() ? -1 : inner[dy + inner_ry];
    };
    for (int dy = -outer_ry; dy <= outer_ry; ++dy) {
        const int outer_w = outer[dy + outer_ry];
        const int strict_inner_w =
            std::min({inner_width(dy) - 1, inner_width(dy - 1), inner_width(dy + 1)});
        for (int x = centre_x - outer_w; x <= centre_x + outer_w; ++x) {
            if (std::abs(x - centre_x) > strict_inner_w) {
                set_pixel(frame, x, centre_y + dy, outline_colour);
            }
        }
    }
}

}  // namespace pixel_by_pixel

// Both frames start from the same noise, so that a pixel wrongly left alone shows too.
struct TwoFrames {
    explicit TwoFrames(std::mt19937& random) {
        std::uniform_int_distribution<int> colour(0, 15);
        for (std::uint8_t& pixel : spans.pixels) {
            pixel = static_cast<std::uint8_t>(colour(random));
        }
        pixels = spans;
    }
    Frame spans;
    Frame pixels;
};

// The first pixel where the frames differ, as "(x, y): spans a, pixels b", or "".
std::string first_difference(const TwoFrames& frames) {
    if (frames.spans.pixels == frames.pixels.pixels) {
        return "";
    }
    const auto [in_spans, in_pixels] = std::mismatch(
        frames.spans.pixels.begin(), frames.spans.pixels.end(), frames.pixels.pixels.begin());
    const auto index = in_spans - frames.spans.pixels.begin();
    return "(" + std::to_string(index % kScreenWidth) + ", " +
           std::to_string(index / kScreenWidth) + "): spans " + std::to_string(*in_spans) +
           ", pixels " + std::to_string(*in_pixels);
}

TEST(Raster, LinesOfEveryDirectionThicknessAndClippingSetThePixelsOfPlottingEachPoint) {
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
        pixel_by_pixel::draw_line(frames.pixels, x1, y1, x2, y2, width, ink);
        ASSERT_EQ(first_difference(frames), "")
            << "line " << x1 << ' ' << y1 << ' ' << x2 << ' ' << y2 << " thickness " << width;
    }
}

TEST(Raster, EllipsesOfEveryPatternThicknessAndClippingSetThePixelsOfPlottingEachPoint) {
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
        pixel_by_pixel::fill_ellipse(frames.pixels, x, y, x_radius, y_radius, fill, fill_colour,
                                     width, outline_colour);
        ASSERT_EQ(first_difference(frames), "") << "ellipse " << x << ' ' << y << ' ' << x_radius
                                                << ' ' << y_radius << " thickness " << width;
    }
}

}  // namespace
}  // namespace bookshop
