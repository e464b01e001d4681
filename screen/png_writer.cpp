// Writes an image as an 8-bit RGB PNG.
#include "screen/png_writer.h"

namespace bookshop {

bool write_png(const std::string&, const Image&, std::string& error) {
    error = "not written";
    return false;
}

}  // namespace bookshop
