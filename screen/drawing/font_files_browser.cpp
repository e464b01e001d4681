// Font files as the browser build carries them, prepared at build time by web/prepare_fonts.
#include <cstdio>

#include "screen/drawing/font_files.h"

namespace bookshop {

namespace {

// The whole file, in large reads: byte-wise stream reading made the browser's first stroked
// text wait tens of milliseconds for its font.
bool read_whole_file(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    std::uint8_t chunk[16384];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    const bool read_all = std::ferror(file) == 0;
    std::fclose(file);
    return read_all;
}

}  // namespace

std::string console_font_path(std::string_view name) {
    return "/usr/share/consolefonts/" + std::string(name) + ".psf";
}

bool read_console_font_file(const std::string& path, std::vector<std::uint8_t>& bytes,
                            std::string& error) {
    if (!read_whole_file(path, bytes)) {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

std::string stroked_font_file_name(std::string_view name) {
    return std::string(name) + ".strokes";
}

std::optional<StrokedGlyphs> read_stroked_font_file(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (!read_whole_file(path, bytes)) {
        return std::nullopt;
    }
    return parse_prepared_stroked_glyphs(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace bookshop
