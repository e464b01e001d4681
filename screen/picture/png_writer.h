// Saves a shown screen, or any other picture of 0xRRGGBB pixels, as a PNG file.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "screen/picture/image.h"

namespace bookshop {

// False (with errno-style reason in `error`) when the file cannot be written.
[[nodiscard]] bool write_png(const std::string& path, const Image& image, std::string& error);
// The same for a `width` x `height` picture, row by row (the program's icons, for one).
[[nodiscard]] bool write_png(const std::string& path, std::span<const std::uint32_t> pixels,
                             int width, int height, std::string& error);

}  // namespace bookshop
