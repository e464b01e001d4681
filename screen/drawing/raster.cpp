// Pixel-level drawing into the frame: clipped points, thick lines, patterned ellipses.
#include "screen/drawing/raster.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace bookshop {
namespace {

constexpr FillPattern kEmptyFill = {0, 0, 0, 0, 0, 0, 0, 0};
constexpr FillPattern kSolidFill = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// Two solid rows in every eight.
constexpr FillPattern kHorizontalLinesFill = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0};
// One-pixel lines rising to the right, one every eight pixels.
constexpr FillPattern kSlantedLinesFill = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};

// Pixels in the span [left, right] of row y, each by the pattern's bit.
void fill_span(Frame& frame, int y, int left, int right, const FillPattern& pattern,
               std::uint8_t colour) {
    if (y < 0 || y >= kScreenHeight) {
        return;
    }
    left = std::max(left, 0);
    right = std::min(right, kScreenWidth - 1);
    const std::uint8_t bits = pattern[y & 7];
    for (int x = left; x <= right; ++x) {
        frame.at(x, y) = (bits & (0x80 >> (x & 7))) ? colour : 0;
    }
}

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
        long long w = static_cast<long long>(std::sqrt(static_cast<double>(limit) / ry2));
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
    const int dx = std::abs(x2 - x1);
    const int dy = std::abs(y2 - y1);
    const bool mostly_horizontal = dx >= dy;
    // Wholly beside the screen: nothing to step through.
    if (std::max(x1, x2) + after < 0 || std::min(x1, x2) - before >= kScreenWidth ||
        std::max(y1, y2) + after < 0 || std::min(y1, y2) - before >= kScreenHeight) {
        return;
    }
    const int step_x = x1 < x2 ? 1 : -1;
    const int step_y = y1 < y2 ? 1 : -1;
    int error = dx - dy;
    int x = x1;
    int y = y1;
    while (true) {
        if (mostly_horizontal) {
            if (x >= 0 && x < kScreenWidth) {
                for (int across = y - before; across <= y + after; ++across) {
                    if (across >= 0 && across < kScreenHeight) {
                        frame.at(x, across) = colour;
                    }
                }
            }
        } else if (y >= 0 && y < kScreenHeight) {
            for (int across = x - before; across <= x + after; ++across) {
                if (across >= 0 && across < kScreenWidth) {
                    frame.at(across, y) = colour;
                }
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
