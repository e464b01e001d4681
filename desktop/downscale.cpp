// Area-averaging downscale: each new pixel is the mean of the source area it covers.
#include "desktop/downscale.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <vector>

#include <cstddef>
#include <cstdint>
#include "screen/picture/image.h"

namespace bookshop::desktop {
namespace {

// One new pixel's share of the source along one axis: the source pixels it covers and how much
// of each.
struct Span {
    int first = 0;
    std::vector<double> weights;
};

// Cuts the `source_size` pixels of one axis into `size` equal stretches, which may begin and end
// inside a pixel. From 5 pixels to 2 the step is 2.5: the first span starts at pixel 0 with
// weights 0.4, 0.4, 0.2, the second at pixel 2 with 0.2, 0.4, 0.4, so both share pixel 2.
std::vector<Span> spans(int source_size, int size) {
    const double step = static_cast<double>(source_size) / size;
    std::vector<Span> result(static_cast<std::size_t>(size));
    for (int index = 0; index < size; ++index) {
        const double begin = index * step;
        const double end = begin + step;
        Span& span = result[static_cast<std::size_t>(index)];
        span.first = static_cast<int>(std::floor(begin));
        // ceil(end) - 1 is the last pixel that starts before `end`, so a stretch ending on a
        // pixel's edge takes nothing from the next one. The minimum keeps a rounding error in
        // `end` from reaching past the source.
        const int last = std::min(source_size - 1, static_cast<int>(std::ceil(end)) - 1);
        for (int pixel = span.first; pixel <= last; ++pixel) {
            const double covered =
                std::min<double>(end, pixel + 1) - std::max<double>(begin, pixel);
            // Divided by the step, a span's weights add up to 1, so the sums in downscale are
            // means already.
            span.weights.push_back(covered / step);
        }
    }
    return result;
}

}  // namespace

Image downscale(const Image& source, int source_size, int size) {
    assert(size > 0 && size <= source_size);
    assert(source.size() == static_cast<std::size_t>(source_size) * source_size);
    // Both pictures are square, so one list of spans serves the rows and the columns.
    const std::vector<Span> axis = spans(source_size, size);
    Image result(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
        const Span& rows = axis[static_cast<std::size_t>(y)];
        for (int x = 0; x < size; ++x) {
            const Span& columns = axis[static_cast<std::size_t>(x)];
            std::array<double, 3> sum{};
            for (std::size_t row = 0; row < rows.weights.size(); ++row) {
                for (std::size_t column = 0; column < columns.weights.size(); ++column) {
                    // The share of the area is the product of the shares along the two axes: half
                    // a row and half a column cover a quarter.
                    const double weight = rows.weights[row] * columns.weights[column];
                    const std::uint32_t colour =
                        source[static_cast<std::size_t>(rows.first + static_cast<int>(row)) *
                                   source_size +
                               static_cast<std::size_t>(columns.first + static_cast<int>(column))];
                    sum[0] += weight * ((colour >> 16) & 0xFF);
                    sum[1] += weight * ((colour >> 8) & 0xFF);
                    sum[2] += weight * (colour & 0xFF);
                }
            }
            std::uint32_t pixel = 0;
            for (const double channel : sum) {
                // Rounded and held to 0..255, a channel cannot spill into its neighbour's eight
                // bits. Red goes in first and ends up highest.
                pixel = (pixel << 8) |
                        static_cast<std::uint32_t>(std::clamp(std::lround(channel), 0L, 255L));
            }
            result[static_cast<std::size_t>(y) * size + x] = pixel;
        }
    }
    return result;
}

}  // namespace bookshop::desktop
