// Reading the packaged font files; the Linux and browser builds each link one reader.
//
// On Linux the files are read as Debian packages them (gzip'd console fonts, Hershey .jhf
// files through libhersheyfont). The browser build cannot link those libraries, so its
// build prepares the same fonts beforehand (web/prepare_fonts.cpp) and reads the prepared
// files: plain console fonts, and stroked glyphs in the form of stroked_glyphs.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/drawing/stroked_glyphs.h"

namespace bookshop {

// Where this build finds the console font called `name` ("Uni2-VGA16").
std::string console_font_path(std::string_view name);
// The whole console font file, decompressed; false with a reason in `error` when unreadable.
[[nodiscard]] bool read_console_font_file(const std::string& path, std::vector<std::uint8_t>& bytes,
                                          std::string& error);

// The file name this build reads for the stroked font called `name` ("futural").
std::string stroked_font_file_name(std::string_view name);
// The glyphs of a stroked font file; nullopt when it cannot be read or parsed.
std::optional<StrokedGlyphs> read_stroked_font_file(const std::string& path);

}  // namespace bookshop
