// Shrinks a square picture by averaging the area of the source behind each new pixel.
#pragma once

#include "screen/picture/image.h"

namespace bookshop::desktop {

// `source` is `source_size` x `source_size` 0xRRGGBB pixels; the result is `size` x `size`,
// each pixel the mean colour of the source area it covers (partly covered pixels count by the
// part covered). `size` is at most `source_size`.
Image downscale(const Image& source, int source_size, int size);

}  // namespace bookshop::desktop
