// The program's icon as a picture: the title screen's cyan disc with the stroked title on it.
#pragma once

#include <string>
#include <system_error>

#include "screen/display/image.h"

namespace bookshop::desktop {

// The square the icon is drawn in, in screen pixels: the picture is drawn on the program's
// own 640 x 480 screen and cut out of it.
inline constexpr int kIconSquare = 480;

// Draws the icon with the program's graphics layer and returns the kIconSquare x kIconSquare
// square around it. `stroke_width` (pixels, 1 or more) thickens the title's 1-px strokes so
// that they still show once the picture is scaled down to a small icon.
// Fails (with a reason in `error`) when the title's stroked font cannot be found.
[[nodiscard]] std::error_code draw_icon(int stroke_width, Image& square, std::string& error);

}  // namespace bookshop::desktop
