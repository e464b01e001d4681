// Font files as Debian packages them: gzip'd console fonts, Hershey .jhf stroked fonts.
#include <zlib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/drawing/font_files.h"
#include "screen/drawing/stroked_glyphs.h"

// The library's header has no C++ linkage block of its own.
extern "C" {
#include <hersheyfont.h>
}

namespace bookshop {

// Names the font files and reads them into plain memory: a console font as its decompressed bytes,
// a stroked font as glyphs copied out of the Hershey library. No state is shared between calls,
// and a reader releases its library handle before it returns. Failure comes back as false with a
// reason, or as nullopt.
std::string console_font_path(std::string_view name) {
    return "/usr/share/consolefonts/" + std::string(name) + ".psf.gz";
}

// gzread reads plain files as they are, too.
bool read_console_font_file(const std::string& path, std::vector<std::uint8_t>& bytes,
                            std::string& error) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = "cannot open " + path;
        return false;
    }
    std::array<std::uint8_t, 16384> chunk;
    int got = 0;
    // gzread gives the bytes read, 0 at the end and -1 on an error, so the last value of got tells
    // the two endings apart after the file is closed.
    while ((got = gzread(file, chunk.data(), chunk.size())) > 0) {
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    }
    gzclose(file);
    if (got < 0) {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

std::string stroked_font_file_name(std::string_view name) {
    return std::string(name) + ".jhf";
}

std::optional<StrokedGlyphs> read_stroked_font_file(const std::string& path) {
    hershey_font* font = hershey_jhf_font_load(path.c_str());
    if (font == nullptr) {
        return std::nullopt;
    }
    StrokedGlyphs glyphs{};
    for (int byte = 0; byte < 256; ++byte) {
        const hershey_glyph* glyph = hershey_font_glyph(font, static_cast<unsigned char>(byte));
        StrokedGlyph& copy = glyphs[static_cast<std::size_t>(byte)];
        copy.width = glyph->width;
        for (const hershey_path* path_at = glyph->paths; path_at != nullptr;
             path_at = path_at->next) {
            // One library path is one stroke; joining two paths would draw a line where the pen is
            // lifted.
            auto& stroke = copy.strokes.emplace_back();
            for (int vertex = 0; vertex < path_at->nverts; ++vertex) {
                stroke.push_back({path_at->verts[vertex].x, path_at->verts[vertex].y});
            }
        }
    }
    // The glyphs and paths walked above belong to the font, so it is freed after the last one is
    // copied.
    hershey_font_free(font);
    return glyphs;
}

}  // namespace bookshop
