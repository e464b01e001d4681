// Saves a shown screen as a PNG file.
#pragma once

#include <string>

#include "screen/display/image.h"

namespace bookshop {

// False (with errno-style reason in `error`) when the file cannot be written.
[[nodiscard]] bool write_png(const std::string& path, const Image& image, std::string& error);

}  // namespace bookshop
