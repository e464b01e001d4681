// The 640 x 480 picture the program draws: palette indices plus what colour 0 shows as.
#pragma once

#include <cstdint>
#include <vector>

namespace bookshop {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;

struct Frame {
    // Indices stay indices: colour 0 is mapped to `background` only when shown or saved.
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kScreenWidth * kScreenHeight, 0);
    int background = 0;

    std::uint8_t& at(int x, int y) { return pixels[y * kScreenWidth + x]; }
    std::uint8_t at(int x, int y) const { return pixels[y * kScreenWidth + x]; }
};

}  // namespace bookshop
