// The opening: falling balls, rising balls, a growing disc, then the title until a key.
#include "screen/opening_animation.h"

namespace bookshop {

void graph(Screen&) {}

}  // namespace bookshop
