// Pixel-level drawing into the frame: clipped points, thick lines, patterned ellipses.
#include "screen/drawing/raster.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <cstdint>
#include "screen/surface/frame.h"

namespace bookshop {
namespace {

constexpr FillPattern kEmptyFill = {0, 0, 0, 0, 0, 0, 0, 0};
constexpr FillPattern kSolidFill = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// Two solid rows in every eight.
constexpr FillPattern kHorizontalLinesFill = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0};
// One-pixel lines rising to the right, one every eight pixels.
constexpr FillPattern kSlantedLinesFill = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};

void solid_span(Frame& frame, int y, int left, int right, std::uint8_t colour) {
    if (y < 0 || y >= kScreenHeight) {
        return;
    }
    left = std::max(left, 0);
    right = std::min(right, kScreenWidth - 1);
    if (left <= right) {
        std::fill(&frame.at(left, y), &frame.at(right, y) + 1, colour);
    }
}

// Pixels in the span [left, right] of row y, each by the pattern's bit.
void fill_span(Frame& frame, int y, int left, int right, const FillPattern& pattern,
               std::uint8_t colour) {
    if (y < 0 || y >= kScreenHeight) {
        return;
    }
    const std::uint8_t bits = pattern[y & 7];
    if (bits == 0x00 || bits == 0xFF) {
        solid_span(frame, y, left, right, bits == 0xFF ? colour : 0);
        return;
    }
    // The row's eight pixel values, repeated along the span by their screen column.
    std::array<std::uint8_t, 8> values{};
    for (int bit = 0; bit < 8; ++bit) {
        values[bit] = (bits & (0x80 >> bit)) ? colour : 0;
    }
    left = std::max(left, 0);
    right = std::min(right, kScreenWidth - 1);
    for (int x = left; x <= right; ++x) {
        frame.at(x, y) = values[x & 7];
    }
}

// The points of a line step as Bresenham's: from (x1, y1), with error = dx - dy, each step
// moves x when 2 * error > -dy (error -= dy) and y when 2 * error < dx (error += dx), both
// tested on the error before the step, until (x2, y2) is reached.

// Mostly horizontal: x moves at every step, so the points on each row the line crosses are
// one run of columns, drawn `before` + 1 + `after` rows deep.
void draw_shallow_line(Frame& frame, int x1, int y1, int x2, int y2, int before, int after,
                       std::uint8_t colour) {
    const long long dx = std::abs(x2 - x1);
    const long long dy = std::abs(y2 - y1);
    const int step_x = x1 < x2 ? 1 : -1;
    const int step_y = y1 < y2 ? 1 : -1;
    long long error = dx - dy;
    int x = x1;
    int y = y1;
    for (;;) {
        // The steps left on this row: all of them on a level line, else up to and including
        // the first whose doubled error is below dx (that step also moves y).
        const long long to_end = std::abs(static_cast<long long>(x2) - x);
        const long long on_row =
            dy == 0 ? to_end : (2 * error < dx ? 0 : (2 * error - dx) / (2 * dy) + 1);
        const int last_x = x + step_x * static_cast<int>(std::min(on_row, to_end));
        for (int across = y - before; across <= y + after; ++across) {
            solid_span(frame, across, std::min(x, last_x), std::max(x, last_x), colour);
        }
        if (on_row >= to_end) {
            return;
        }
        error += dx - (on_row + 1) * dy;
        x = last_x + step_x;
        y += step_y;
    }
}

// Mostly vertical: y moves at every step, so each row holds one point, drawn `before` + 1 +
// `after` columns wide.
void draw_steep_line(Frame& frame, int x1, int y1, int x2, int y2, int before, int after,
                     std::uint8_t colour) {
    const int dx = std::abs(x2 - x1);
    const int dy = std::abs(y2 - y1);
    const int step_x = x1 < x2 ? 1 : -1;
    const int step_y = y1 < y2 ? 1 : -1;
    int error = dx - dy;
    int x = x1;
    int y = y1;
    for (;;) {
        // A few pixels across: set one by one, which is cheaper than a call to fill them.
        if (y >= 0 && y < kScreenHeight) {
            for (int across = std::max(x - before, 0);
                 across <= std::min(x + after, kScreenWidth - 1); ++across) {
                frame.at(across, y) = colour;
            }
        }
        if (x == x2 && y == y2) {
            return;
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

// Half-widths of an ellipse's rows: entry dy + y_radius is the largest w with
// (w / rx)^2 + (dy / ry)^2 <= 1. A radius of 0 or less gives a line or a point.
std::vector<int> ellipse_half_widths(int x_radius, int y_radius) {
    std::vector<int> half_widths(2 * y_radius + 1, 0);
    if (y_radius == 0) {
        half_widths[0] = x_radius;
        return half_widths;
    }
    const long long rx2 = static_cast<long long>(x_radius) * x_radius;
    const long long ry2 = static_cast<long long>(y_radius) * y_radius;
    for (int dy = 0; dy <= y_radius; ++dy) {
        const long long limit = rx2 * ry2 - static_cast<long long>(dy) * dy * rx2;
        // Start from the floating estimate and correct it by exact integer checks.
        long long w = static_cast<long long>(
            std::sqrt(static_cast<double>(limit) / static_cast<double>(ry2)));
        while (w > 0 && w * w * ry2 > limit) {
            --w;
        }
        while ((w + 1) * (w + 1) * ry2 <= limit) {
            ++w;
        }
        half_widths[y_radius + dy] = half_widths[y_radius - dy] = static_cast<int>(w);
    }
    return half_widths;
}

}  // namespace

const FillPattern& fill_pattern(int number) {
    assert(number >= 0 && number <= 3);
    switch (number) {
        case 0:
            return kEmptyFill;
        case 2:
            return kHorizontalLinesFill;
        case 3:
            return kSlantedLinesFill;
        default:
            return kSolidFill;
    }
}

void draw_line(Frame& frame, int x1, int y1, int x2, int y2, int thickness, std::uint8_t colour) {
    const int before = (thickness - 1) / 2;  // pixels on each side of the ideal line
    const int after = thickness - 1 - before;
    // No pixels across, or wholly beside the screen: nothing to step through.
    if (thickness < 1 || std::max(x1, x2) + after < 0 ||
        std::min(x1, x2) - before >= kScreenWidth || std::max(y1, y2) + after < 0 ||
        std::min(y1, y2) - before >= kScreenHeight) {
        return;
    }
    if (std::abs(x2 - x1) >= std::abs(y2 - y1)) {
        draw_shallow_line(frame, x1, y1, x2, y2, before, after, colour);
    } else {
        draw_steep_line(frame, x1, y1, x2, y2, before, after, colour);
    }
}

void fill_ellipse(Frame& frame, int centre_x, int centre_y, int x_radius, int y_radius,
                  const FillPattern& pattern, std::uint8_t fill_colour, int thickness,
                  std::uint8_t outline_colour) {
    x_radius = std::abs(x_radius);
    y_radius = std::abs(y_radius);
    const std::vector<int> inside = ellipse_half_widths(x_radius, y_radius);
    for (int dy = -y_radius; dy <= y_radius; ++dy) {
        const int w = inside[dy + y_radius];
        fill_span(frame, centre_y + dy, centre_x - w, centre_x + w, pattern, fill_colour);
    }

    // The outline is the ring between an ellipse grown by half the thickness and the
    // strict inside (pixels whose four neighbours are all in) of one shrunk by as much.
    const int before = (thickness - 1) / 2;
    const int after = thickness - 1 - before;
    const int outer_rx = x_radius + after;
    const int outer_ry = y_radius + after;
    const int inner_rx = x_radius - before;
    const int inner_ry = y_radius - before;
    const std::vector<int> outer = ellipse_half_widths(outer_rx, outer_ry);
    std::vector<int> inner;
    if (inner_rx >= 0 && inner_ry >= 0) {
        inner = ellipse_half_widths(inner_rx, inner_ry);
    }
    const auto inner_width = [&](int dy) {
        return dy < -inner_ry || dy > inner_ry || inner.empty() ? -1 : inner[dy + inner_ry];
    };
    for (int dy = -outer_ry; dy <= outer_ry; ++dy) {
        const int outer_w = outer[dy + outer_ry];
        const int strict_inner_w =
            std::min({inner_width(dy) - 1, inner_width(dy - 1), inner_width(dy + 1)});
        const int y = centre_y + dy;
        if (strict_inner_w < 0) {
            solid_span(frame, y, centre_x - outer_w, centre_x + outer_w, outline_colour);
        } else {
            solid_span(frame, y, centre_x - outer_w, centre_x - strict_inner_w - 1, outline_colour);
            solid_span(frame, y, centre_x + strict_inner_w + 1, centre_x + outer_w, outline_colour);
        }
    }
}

}  // namespace bookshop
