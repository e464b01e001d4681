// Font files as the browser build carries them, prepared at build time by web/prepare_fonts.
#include <fstream>
#include <iterator>
#include <sstream>

#include "screen/drawing/font_files.h"

namespace bookshop {

// Reads fonts prepared beforehand, using only standard streams: a plain .psf is handed over byte
// for byte, and a .strokes file is read whole as text and parsed into glyphs.
std::string console_font_path(std::string_view name) {
    return "/usr/share/consolefonts/" + std::string(name) + ".psf";
}

bool read_console_font_file(const std::string& path, std::vector<std::uint8_t>& bytes,
                            std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    // Replaces whatever the vector held, so the caller gets the file's bytes alone.
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file.bad()) {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

std::string stroked_font_file_name(std::string_view name) {
    return std::string(name) + ".strokes";
}

// A file that cannot be opened gives nullopt here; for one that opens, the parser's answer is
// passed on unchanged.
std::optional<StrokedGlyphs> read_stroked_font_file(const std::string& path) {
    std::ifstream file(path);
    if (!file) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return parse_prepared_stroked_glyphs(text.str());
}

}  // namespace bookshop
