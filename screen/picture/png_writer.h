// Encodes a shown screen, or any other picture of 0xRRGGBB pixels, as a PNG file's bytes;
// whoever saves it writes them where it wants them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "screen/picture/image.h"

namespace bookshop {

// False (with the reason in `error`) when the picture cannot be encoded.
[[nodiscard]] bool encode_png(const Image& image, std::vector<std::uint8_t>& png,
                              std::string& error);
// The same for a `width` x `height` picture, row by row (the program's icons, for one).
[[nodiscard]] bool encode_png(std::span<const std::uint32_t> pixels, int width, int height,
                              std::vector<std::uint8_t>& png, std::string& error);

}  // namespace bookshop
