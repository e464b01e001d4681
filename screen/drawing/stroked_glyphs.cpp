// The prepared text form of stroked glyphs: written at build time, read by the browser build.
#include "screen/drawing/stroked_glyphs.h"

#include <sstream>

namespace bookshop {

namespace {

constexpr int kMostStrokesPerGlyph = 1000;
constexpr int kMostPointsPerStroke = 10000;

}  // namespace

std::string prepared_stroked_glyphs(const StrokedGlyphs& glyphs) {
    std::ostringstream out;
    for (std::size_t byte = 0; byte < glyphs.size(); ++byte) {
        const StrokedGlyph& glyph = glyphs[byte];
        if (glyph.width == 0 && glyph.strokes.empty()) {
            continue;
        }
        out << byte << ' ' << glyph.width << ' ' << glyph.strokes.size() << '\n';
        for (const auto& stroke : glyph.strokes) {
            out << stroke.size();
            for (const StrokePoint& point : stroke) {
                out << ' ' << point.x << ' ' << point.y;
            }
            out << '\n';
        }
    }
    return out.str();
}

std::optional<StrokedGlyphs> parse_prepared_stroked_glyphs(std::string_view text) {
    std::istringstream in{std::string(text)};
    StrokedGlyphs glyphs{};
    int byte = 0;
    while (in >> byte) {
        int width = 0;
        int stroke_count = 0;
        if (!(in >> width >> stroke_count) || byte < 0 || byte > 255 || stroke_count < 0 ||
            stroke_count > kMostStrokesPerGlyph) {
            return std::nullopt;
        }
        StrokedGlyph& glyph = glyphs[static_cast<std::size_t>(byte)];
        glyph.width = width;
        glyph.strokes.assign(static_cast<std::size_t>(stroke_count), {});
        for (auto& stroke : glyph.strokes) {
            int point_count = 0;
            if (!(in >> point_count) || point_count < 0 || point_count > kMostPointsPerStroke) {
                return std::nullopt;
            }
            stroke.resize(static_cast<std::size_t>(point_count));
            for (StrokePoint& point : stroke) {
                if (!(in >> point.x >> point.y)) {
                    return std::nullopt;
                }
            }
        }
    }
    if (!in.eof()) {
        return std::nullopt;  // stopped at something that is not a number
    }
    return glyphs;
}

}  // namespace bookshop
