// The program's icon as pixels, drawn through the program's own graphics layer.
#pragma once

#include <string>
#include <system_error>

#include "screen/picture/image.h"

namespace bookshop::desktop {

// Draws the icon (desktop/icon_design.h) on the program's screen and returns the
// kIconSquare x kIconSquare square around it. `stroke_width` (pixels, 1 or more) thickens the
// title's 1-px strokes so that they still show once the picture is scaled down to a small icon.
// Fails (with a reason in `error`) when the title's stroked font cannot be found.
[[nodiscard]] std::error_code draw_icon(int stroke_width, Image& square, std::string& error);

}  // namespace bookshop::desktop
