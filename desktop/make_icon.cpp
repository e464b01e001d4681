// Writes the program's icon at one size as a PNG file; run by the build for each icon size.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "desktop/downscale.h"
#include "desktop/icon_picture.h"
#include "screen/display/png_writer.h"

namespace {

// The title's strokes, after scaling, about one and a half pixels across; at the smallest sizes
// thinner, because strokes that wide would fill the letters' insides.
int stroke_width_for(int size) {
    const int width = (3 * bookshop::desktop::kIconSquare) / (2 * size);
    return std::clamp(width, 3, 12);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace bookshop::desktop;
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icon SIZE FILE.png\n");
        return 2;
    }
    const std::string_view size_text = argv[1];
    int size = 0;
    const auto [end, parse_error] =
        std::from_chars(size_text.data(), size_text.data() + size_text.size(), size);
    if (parse_error != std::errc{} || end != size_text.data() + size_text.size() || size < 1 ||
        size > kIconSquare) {
        std::fprintf(stderr, "make_icon: size must be 1 to %d, not \"%s\"\n", kIconSquare, argv[1]);
        return 2;
    }

    bookshop::Image square;
    std::string error;
    if (draw_icon(stroke_width_for(size), square, error)) {
        std::fprintf(stderr, "make_icon: %s\n", error.c_str());
        return 1;
    }
    const bookshop::Image icon = downscale(square, kIconSquare, size);
    if (!bookshop::write_png(argv[2], icon, size, size, error)) {
        std::fprintf(stderr, "make_icon: %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    return 0;
}
