// Build step of the browser build: writes the packaged fonts in the form that build reads.
//
// Runs natively, with the same readers the Linux program uses: the console fonts come out
// decompressed, the stroked fonts as prepared glyphs (screen/drawing/stroked_glyphs.h).
// Usage: bookshop-prepare-fonts OUTPUT_DIR; writes OUTPUT_DIR/consolefonts/*.psf and
// OUTPUT_DIR/hershey-fonts/*.strokes, to be mounted at /usr/share in the browser.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ios>
#include <string>
#include <system_error>
#include <vector>

#include "screen/drawing/font_files.h"
#include "screen/drawing/stroked_font.h"
#include "screen/drawing/stroked_glyphs.h"

namespace {

constexpr const char* kConsoleFonts[] = {"Uni2-VGA16", "Uni2-VGA8"};
constexpr const char* kStrokedFontDirectory = "/usr/share/hershey-fonts/";

bool write_file(const std::filesystem::path& path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out) {
        std::fprintf(stderr, "bookshop-prepare-fonts: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace bookshop;
    if (argc != 2) {
        std::fprintf(stderr, "usage: bookshop-prepare-fonts OUTPUT_DIR\n");
        return 2;
    }
    const std::filesystem::path output = argv[1];
    std::error_code made;
    std::filesystem::create_directories(output / "consolefonts", made);
    std::filesystem::create_directories(output / "hershey-fonts", made);

    for (const char* name : kConsoleFonts) {
        std::vector<std::uint8_t> bytes;
        std::string error;
        if (!read_console_font_file(console_font_path(name), bytes, error)) {
            std::fprintf(stderr, "bookshop-prepare-fonts: %s\n", error.c_str());
            return 1;
        }
        if (!write_file(output / "consolefonts" / (std::string(name) + ".psf"), bytes.data(),
                        bytes.size())) {
            return 1;
        }
    }
    for (const int number : kStrokedFontNumbers) {
        const std::string name = stroked_font_name(number);
        const std::string source = kStrokedFontDirectory + stroked_font_file_name(name);
        const auto glyphs = read_stroked_font_file(source);
        if (!glyphs) {
            std::fprintf(stderr, "bookshop-prepare-fonts: cannot read %s\n", source.c_str());
            return 1;
        }
        const std::string text = prepared_stroked_glyphs(*glyphs);
        if (!write_file(output / "hershey-fonts" / (name + ".strokes"), text.data(), text.size())) {
            return 1;
        }
    }
    return 0;
}
