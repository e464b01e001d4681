// Stroked fonts 3, 4, 7, 8 and 10, read from the packaged Hershey font files.
#include "screen/drawing/stroked_font.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "screen/drawing/font_files.h"
#include "screen/drawing/raster.h"
#include "screen/drawing/stroked_glyphs.h"
#include "screen/surface/frame.h"

namespace bookshop {
namespace {

// Hershey capitals are 21 units tall; at the natural size 4 they stand 18 px, which
// keeps every text of the program inside its frame.
constexpr double kNaturalPixelsPerUnit = 18.0 / 21.0;

// Sizes 1 to 10 as fractions of the natural size 4; others draw as the nearest of them.
double size_scale(int size) {
    static constexpr double kScales[] = {3.0 / 5, 2.0 / 3, 3.0 / 4, 1.0, 4.0 / 3,
                                         5.0 / 3, 2.0,     8.0 / 3, 3.0, 10.0 / 3};
    return kScales[std::clamp(size, 1, 10) - 1] * kNaturalPixelsPerUnit;
}

int round_to_int(double value) {
    return static_cast<int>(std::lround(value));
}

}  // namespace

// Each font number's Hershey file, the nearest in style:
//   3 sans serif: futural, the plain single-stroke sans;
//   4 gothic: gothiceng, the English blackletter;
//   7 script: scripts, the single-stroke script (scriptc doubles the strokes);
//   8 complex roman: timesr, a serifed roman of doubled strokes;
//   10 bold roman: timesrb, the heavy serifed roman (rowmant is the same glyphs).
const char* stroked_font_name(int font_number) {
    switch (font_number) {
        case 3:
            return "futural";
        case 4:
            return "gothiceng";
        case 7:
            return "scripts";
        case 8:
            return "timesr";
        case 10:
            return "timesrb";
        default:
            return nullptr;
    }
}

StrokedFont::StrokedFont(StrokedGlyphs glyphs) : glyphs_(std::move(glyphs)) {
    for (int character = ' '; character < 127; ++character) {
        for (const auto& stroke : glyphs_[static_cast<std::size_t>(character)].strokes) {
            for (const GlyphPoint& point : stroke) {
                ascent_ = std::max(ascent_, point.y);
                descent_ = std::max(descent_, -point.y);
            }
        }
    }
}

namespace {

// Where a glyph's stroke puts its point, in screen pixels, before rounding.
StrokedFont::StrokePoint stroke_point(const GlyphPoint& point, double pen, double baseline,
                                      double scale) {
    return {pen + point.x * scale, baseline - point.y * scale};
}

// Calls `visit(stroke, pen, baseline, scale)` for every stroke of every glyph of `text`;
// returns the pen after the last glyph. A template, so that drawing into the frame stays
// inlined.
template <typename Visit>
double walk_strokes(const StrokedGlyphs& glyphs, int ascent, double x, double y,
                    std::string_view text, int size, Visit&& visit) {
    const double scale = size_scale(size);
    const double baseline = y + ascent * scale;
    double pen = x;
    for (const char character : text) {
        const StrokedGlyph& glyph = glyphs[static_cast<unsigned char>(character)];
        for (const auto& stroke : glyph.strokes) {
            visit(stroke, pen, baseline, scale);
        }
        pen += glyph.width * scale;
    }
    return pen;
}

}  // namespace

double StrokedFont::for_each_stroke(
    double x, double y, std::string_view text, int size,
    const std::function<void(std::span<const StrokePoint>)>& visit) const {
    std::vector<StrokePoint> points;
    return walk_strokes(
        glyphs_, ascent_, x, y, text, size,
        [&](const std::vector<GlyphPoint>& stroke, double pen, double baseline, double scale) {
            points.clear();
            for (const GlyphPoint& point : stroke) {
                points.push_back(stroke_point(point, pen, baseline, scale));
            }
            if (!points.empty()) {
                visit(points);
            }
        });
}

int StrokedFont::draw(Frame& frame, int x, int y, std::string_view text, int size,
                      std::uint8_t colour) const {
    const double pen = walk_strokes(
        glyphs_, ascent_, x, y, text, size,
        [&](const std::vector<GlyphPoint>& stroke, double pen_x, double baseline, double scale) {
            int last_x = 0;
            int last_y = 0;
            for (std::size_t vertex = 0; vertex < stroke.size(); ++vertex) {
                const StrokePoint point = stroke_point(stroke[vertex], pen_x, baseline, scale);
                const int point_x = round_to_int(point.x);
                const int point_y = round_to_int(point.y);
                if (vertex > 0) {
                    draw_line(frame, last_x, last_y, point_x, point_y, 1, colour);
                } else if (stroke.size() == 1) {
                    plot(frame, point_x, point_y, colour);
                }
                last_x = point_x;
                last_y = point_y;
            }
        });
    return round_to_int(pen);
}

int StrokedFont::width(std::string_view text, int size) const {
    int units = 0;
    for (const char character : text) {
        units += glyphs_[static_cast<unsigned char>(character)].width;
    }
    return round_to_int(units * size_scale(size));
}

int StrokedFont::height(int size) const {
    return round_to_int((ascent_ + descent_) * size_scale(size));
}

const StrokedFont* FontLibrary::find(int font_number, const std::vector<std::string>& directories) {
    const auto known = loaded_.find(font_number);
    if (known != loaded_.end()) {
        return known->second.get();
    }
    std::unique_ptr<StrokedFont>& font = loaded_[font_number];
    const char* name = stroked_font_name(font_number);
    if (name == nullptr) {
        return nullptr;
    }
    const std::string file_name = stroked_font_file_name(name);
    for (const std::string& directory : directories) {
        const std::filesystem::path path = std::filesystem::path(directory) / file_name;
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error)) {
            continue;
        }
        if (std::optional<StrokedGlyphs> glyphs = read_stroked_font_file(path.string())) {
            font = std::make_unique<StrokedFont>(std::move(*glyphs));
            return font.get();
        }
    }
    return nullptr;
}

}  // namespace bookshop
