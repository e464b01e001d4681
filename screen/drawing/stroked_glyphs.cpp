// The prepared text form of stroked glyphs: written at build time, read by the browser build.
#include "screen/drawing/stroked_glyphs.h"

#include <charconv>
#include <cstddef>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

namespace bookshop {

namespace {

constexpr int kMostStrokesPerGlyph = 1000;
constexpr int kMostPointsPerStroke = 10000;

// Whitespace-separated decimal integers, read with from_chars: quick and locale-free, for
// the browser build reads a font while the program waits to show its first text in it.
class NumberReader {
  public:
    explicit NumberReader(std::string_view text) : text_(text) {}

    // False at the end of the text or at something that is not a number.
    bool next(int& value) {
        skip_space();
        const auto [end, error] =
            std::from_chars(text_.data() + at_, text_.data() + text_.size(), value);
        if (error != std::errc()) {
            return false;
        }
        at_ = static_cast<std::size_t>(end - text_.data());
        return true;
    }

    bool at_end() {
        skip_space();
        return at_ == text_.size();
    }

  private:
    void skip_space() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n')) {
            ++at_;
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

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
            for (const GlyphPoint& point : stroke) {
                out << ' ' << point.x << ' ' << point.y;
            }
            out << '\n';
        }
    }
    return out.str();
}

std::optional<StrokedGlyphs> parse_prepared_stroked_glyphs(std::string_view text) {
    NumberReader in{text};
    StrokedGlyphs glyphs{};
    int byte = 0;
    while (in.next(byte)) {
        int width = 0;
        int stroke_count = 0;
        if (!in.next(width) || !in.next(stroke_count) || byte < 0 || byte > 255 ||
            stroke_count < 0 || stroke_count > kMostStrokesPerGlyph) {
            return std::nullopt;
        }
        StrokedGlyph& glyph = glyphs[static_cast<std::size_t>(byte)];
        glyph.width = width;
        glyph.strokes.assign(static_cast<std::size_t>(stroke_count), {});
        for (auto& stroke : glyph.strokes) {
            int point_count = 0;
            if (!in.next(point_count) || point_count < 0 || point_count > kMostPointsPerStroke) {
                return std::nullopt;
            }
            stroke.resize(static_cast<std::size_t>(point_count));
            for (GlyphPoint& point : stroke) {
                if (!in.next(point.x) || !in.next(point.y)) {
                    return std::nullopt;
                }
            }
        }
    }
    if (!in.at_end()) {
        return std::nullopt;  // stopped at something that is not a number
    }
    return glyphs;
}

}  // namespace bookshop
