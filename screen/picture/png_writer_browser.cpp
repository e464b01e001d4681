// No PNG in the browser build, which links no libpng: the page saves screens itself.
#include "screen/picture/png_writer.h"

#include <cstdint>
#include <string>
#include <vector>

#include "screen/picture/image.h"

namespace bookshop {

// Screenshot settings cannot be given in the browser; Ctrl+F5 downloads the canvas instead.
bool encode_png(const Image&, std::vector<std::uint8_t>&, std::string& error) {
    error = "PNG files are not written in the browser (Ctrl+F5 downloads the screen)";
    return false;
}

}  // namespace bookshop
