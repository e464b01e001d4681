// Stroked fonts 3, 4, 7, 8 and 10, read from the packaged Hershey font files.
#include "screen/stroked_font.h"

// The library's header has no C++ linkage block of its own.
extern "C" {
#include <hersheyfont.h>
}

namespace bookshop {

StrokedFont::~StrokedFont() {
    hershey_font_free(font_);
}

const StrokedFont* FontLibrary::find(int, const std::vector<std::string>&) {
    return nullptr;
}

}  // namespace bookshop
