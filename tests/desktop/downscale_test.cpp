// Icon scaling: each new pixel is the mean of the source area behind it, partial pixels by part.
#include "desktop/downscale.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "desktop/icon_design.h"
#include "screen/picture/image.h"
#include "tests/support/named_row.h"

namespace bookshop::desktop {
namespace {

using testing::PrintTo;

struct ScaleCase {
    std::string name;
    int source_size;
    Image source;
    int size;
    Image expected;
};

class Downscale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(Downscale, AveragesTheAreaEachPixelCovers) {
    const ScaleCase& row = GetParam();
    EXPECT_EQ(downscale(row.source, row.source_size, row.size), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Downscale,
    ::testing::Values(
        // Black and white squares average to the grey halfway between, rounded.
        ScaleCase{"CheckerboardToGrey", 2, {0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000}, 1, {0x808080}},
        // Each channel on its own: a swapped or dropped channel would show.
        ScaleCase{"ChannelsApart", 2, {0xFF0000, 0x00FF00, 0x0000FF, 0x000000}, 1, {0x404040}},
        // 3 -> 2: the middle column and row are shared half and half.
        ScaleCase{"SharedMiddle",
                  3,
                  {0x0000FF, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000,
                   0x000000},
                  2,
                  {0x000071, 0x000000, 0x000000, 0x000000}},
        // Same size: nothing changes.
        ScaleCase{"SameSize",
                  2,
                  {0x010203, 0x040506, 0x070809, 0x0A0B0C},
                  2,
                  {0x010203, 0x040506, 0x070809, 0x0A0B0C}}),
    [](const auto& info) { return info.param.name; });

TEST(Downscale, UniformColourStaysExactAtEveryIconSize) {
    const Image cyan(static_cast<std::size_t>(kIconSquare) * kIconSquare, 0x00AAAA);
    for (const int size : {32, 64, 128, 256}) {
        EXPECT_EQ(downscale(cyan, kIconSquare, size),
                  Image(static_cast<std::size_t>(size) * size, 0x00AAAA))
            << size;
    }
}

}  // namespace
}  // namespace bookshop::desktop
