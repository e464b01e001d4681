// The window's icon: the program's icon at 64 x 64 pixels, 0xRRGGBB row by row.
#pragma once

#include <array>
#include <cstdint>

namespace bookshop {

inline constexpr int kWindowIconSize = 64;

// Defined by a source that desktop/make_icon writes at build time, so the window needs no
// icon file at run time and shows the same picture as the desktop's icons.
extern const std::array<std::uint32_t, kWindowIconSize * kWindowIconSize> kWindowIcon;

}  // namespace bookshop
