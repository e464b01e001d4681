// Writes the program's icon at one size as a PNG file, scalable as an SVG file, or as the C++
// source of the window's icon; run by the build for each icon it installs and for the window.
// "maskable" writes the SVG with the whole square in the disc's colour, from which the browser
// page's app icons are drawn.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <ios>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "desktop/downscale.h"
#include "desktop/icon_design.h"
#include "desktop/icon_picture.h"
#include "desktop/icon_svg.h"
#include "screen/display/window_icon.h"
#include "screen/picture/image.h"
#include "screen/picture/png_writer.h"

namespace {

// The title's strokes, after scaling, about one and a half pixels across; at the smallest sizes
// thinner, because strokes that wide would fill the letters' insides.
int stroke_width_for(int size) {
    const int width = (3 * bookshop::desktop::kIconSquare) / (2 * size);
    return std::clamp(width, 3, 12);
}

// The icon at `size` pixels; false (and said so) when it cannot be drawn.
bool draw_icon_of_size(int size, bookshop::Image& icon) {
    using namespace bookshop::desktop;
    bookshop::Image square;
    std::string error;
    if (draw_icon(stroke_width_for(size), square, error)) {
        std::fprintf(stderr, "make_icon: %s\n", error.c_str());
        return false;
    }
    icon = downscale(square, kIconSquare, size);
    return true;
}

int write_png_icon(int size, const char* path) {
    bookshop::Image icon;
    if (!draw_icon_of_size(size, icon)) {
        return 1;
    }
    std::vector<std::uint8_t> png;
    std::string error;
    if (!bookshop::encode_png(icon, size, size, png, error)) {
        std::fprintf(stderr, "make_icon: %s: %s\n", path, error.c_str());
        return 1;
    }
    // A build step's own file in the build tree: written plainly, the failure said.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    file.close();
    if (!file) {
        std::fprintf(stderr, "make_icon: %s: cannot be written\n", path);
        return 1;
    }
    return 0;
}

// The source that defines kWindowIcon (screen/display/window_icon.h).
int write_window_icon_source(const char* path) {
    bookshop::Image icon;
    if (!draw_icon_of_size(bookshop::kWindowIconSize, icon)) {
        return 1;
    }
    std::ofstream source(path);
    source << "// The window's icon, drawn by make_icon when the program was built.\n"
              "#include \"screen/display/window_icon.h\"\n\n"
              "namespace bookshop {\n\n"
              "const std::array<std::uint32_t, kWindowIconSize * kWindowIconSize> kWindowIcon = {";
    char pixel[16];
    for (std::size_t index = 0; index < icon.size(); ++index) {
        std::snprintf(pixel, sizeof pixel, "%s0x%06X,", index % 8 == 0 ? "\n    " : " ",
                      static_cast<unsigned>(icon[index]));
        source << pixel;
    }
    source << "\n};\n\n}  // namespace bookshop\n";
    source.close();
    if (!source) {
        std::fprintf(stderr, "make_icon: %s: cannot be written\n", path);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace bookshop::desktop;
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icon SIZE|scalable|maskable|window FILE\n");
        return 2;
    }
    const std::string_view size_text = argv[1];
    if (size_text == "window") {
        return write_window_icon_source(argv[2]);
    }
    if (size_text == "scalable" || size_text == "maskable") {
        const IconShape shape = size_text == "scalable" ? IconShape::disc : IconShape::full_square;
        std::string error;
        if (write_icon_svg(argv[2], shape, error)) {
            std::fprintf(stderr, "make_icon: %s: %s\n", argv[2], error.c_str());
            return 1;
        }
        return 0;
    }
    int size = 0;
    const auto [end, parse_error] =
        std::from_chars(size_text.data(), size_text.data() + size_text.size(), size);
    if (parse_error != std::errc{} || end != size_text.data() + size_text.size() || size < 1 ||
        size > kIconSquare) {
        std::fprintf(stderr,
                     "make_icon: SIZE must be 1 to %d, \"scalable\", \"maskable\" or "
                     "\"window\", not \"%s\"\n",
                     kIconSquare, argv[1]);
        return 2;
    }
    return write_png_icon(size, argv[2]);
}
