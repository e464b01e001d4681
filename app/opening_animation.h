// The opening: falling balls, rising balls, a growing disc, then the title until a key.
#pragma once

#include "screen/screen.h"

namespace bookshop {

// Called by start-up right after initgraph. Leaves the screen clear, colour 0, fill
// pattern 1 in colour 3, solid 3-px lines and font 7 at size 5.
void graph(Screen& screen);

}  // namespace bookshop
