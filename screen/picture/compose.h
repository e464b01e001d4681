// Turns the indexed frame and the console's cells into the image that is shown or saved.
#pragma once

#include "screen/picture/image.h"
#include "screen/surface/console_text.h"
#include "screen/surface/frame.h"

namespace bookshop {

// Colour 0 shows as the frame's background colour; every written console cell is
// drawn on top in the console's fixed look (see the README).
Image compose(const Frame& frame, const ConsoleText& text);

}  // namespace bookshop
