// A stroked font's glyphs as plain data, and the prepared text form the browser build loads.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bookshop {

struct GlyphPoint {
    int x = 0;
    int y = 0;  // font units, upwards from the baseline
    bool operator==(const GlyphPoint&) const = default;
};

// One glyph: its advance and its strokes, each a run of points joined by lines (a run of
// one point is a dot).
struct StrokedGlyph {
    int width = 0;
    std::vector<std::vector<GlyphPoint>> strokes;
    bool operator==(const StrokedGlyph&) const = default;
};

// Indexed by character byte; bytes the font does not draw are empty and advance 0.
using StrokedGlyphs = std::array<StrokedGlyph, 256>;

// The prepared form: one line per drawn glyph, "byte width strokes", then one line per
// stroke, "points x y x y ...". Only glyphs with a width or strokes are written.
std::string prepared_stroked_glyphs(const StrokedGlyphs& glyphs);
// Parses the prepared form; nullopt when it is malformed.
std::optional<StrokedGlyphs> parse_prepared_stroked_glyphs(std::string_view text);

}  // namespace bookshop
