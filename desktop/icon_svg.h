// The program's icon as a scalable SVG drawing, from the same design as its pixel sizes.
#pragma once

#include <string>
#include <system_error>

#include "desktop/icon_design.h"

namespace bookshop::desktop {

// Writes the icon (desktop/icon_design.h) as an SVG file of kIconSquare units across: the
// disc as a circle (or the whole square in its colour), the title as the stroked font's own
// strokes. Fails (with a reason in `error`) when the font cannot be found or the file cannot be
// written.
[[nodiscard]] std::error_code write_icon_svg(const std::string& path, IconShape shape,
                                             std::string& error);

}  // namespace bookshop::desktop
