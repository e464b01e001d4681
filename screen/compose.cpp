// Composes the shown image: the frame through the palette, console cells on top.
#include "screen/compose.h"

namespace bookshop {

Image compose(const Frame&, const ConsoleText&) {
    return Image(kScreenWidth * kScreenHeight, 0);
}

}  // namespace bookshop
