// Stroked fonts 3, 4, 7, 8 and 10, read from the packaged Hershey font files.
#include "screen/drawing/stroked_font.h"

// The library's header has no C++ linkage block of its own.
extern "C" {
#include <hersheyfont.h>
}

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

#include "screen/drawing/raster.h"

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

// Each font number's Hershey file, the nearest in style:
//   3 sans serif: futural, the plain single-stroke sans;
//   4 gothic: gothiceng, the English blackletter;
//   7 script: scripts, the single-stroke script (scriptc doubles the strokes);
//   8 complex roman: timesr, a serifed roman of doubled strokes;
//   10 bold roman: timesrb, the heavy serifed roman (rowmant is the same glyphs).
const char* font_file_name(int font_number) {
    switch (font_number) {
        case 3:
            return "futural.jhf";
        case 4:
            return "gothiceng.jhf";
        case 7:
            return "scripts.jhf";
        case 8:
            return "timesr.jhf";
        case 10:
            return "timesrb.jhf";
        default:
            return nullptr;
    }
}

int round_to_int(double value) {
    return static_cast<int>(std::lround(value));
}

}  // namespace

StrokedFont::StrokedFont(hershey_font* font) : font_(font) {
    for (int character = ' '; character < 127; ++character) {
        const hershey_glyph* glyph =
            hershey_font_glyph(font_, static_cast<unsigned char>(character));
        for (const hershey_path* path = glyph->paths; path != nullptr; path = path->next) {
            for (int vertex = 0; vertex < path->nverts; ++vertex) {
                ascent_ = std::max<int>(ascent_, path->verts[vertex].y);
            }
        }
    }
}

StrokedFont::~StrokedFont() {
    hershey_font_free(font_);
}

namespace {

// Where a glyph's path puts its vertex, in screen pixels, before rounding.
StrokedFont::StrokePoint stroke_point(const hershey_path& path, int vertex, double pen,
                                      double baseline, double scale) {
    return {pen + path.verts[vertex].x * scale, baseline - path.verts[vertex].y * scale};
}

// Calls `visit(path, pen, baseline, scale)` for every path of every glyph of `text`; returns
// the pen after the last glyph. A template, so that drawing into the frame stays inlined.
template <typename Visit>
double walk_paths(hershey_font* font, int ascent, double x, double y, std::string_view text,
                  int size, Visit&& visit) {
    const double scale = size_scale(size);
    const double baseline = y + ascent * scale;
    double pen = x;
    for (const char character : text) {
        const hershey_glyph* glyph =
            hershey_font_glyph(font, static_cast<unsigned char>(character));
        for (const hershey_path* path = glyph->paths; path != nullptr; path = path->next) {
            visit(*path, pen, baseline, scale);
        }
        pen += glyph->width * scale;
    }
    return pen;
}

}  // namespace

double StrokedFont::for_each_stroke(
    double x, double y, std::string_view text, int size,
    const std::function<void(std::span<const StrokePoint>)>& visit) const {
    std::vector<StrokePoint> points;
    return walk_paths(font_, ascent_, x, y, text, size,
                      [&](const hershey_path& path, double pen, double baseline, double scale) {
                          points.clear();
                          for (int vertex = 0; vertex < path.nverts; ++vertex) {
                              points.push_back(stroke_point(path, vertex, pen, baseline, scale));
                          }
                          if (!points.empty()) {
                              visit(points);
                          }
                      });
}

int StrokedFont::draw(Frame& frame, int x, int y, std::string_view text, int size,
                      std::uint8_t colour) const {
    const double pen = walk_paths(
        font_, ascent_, x, y, text, size,
        [&](const hershey_path& path, double pen_x, double baseline, double scale) {
            int last_x = 0;
            int last_y = 0;
            for (int vertex = 0; vertex < path.nverts; ++vertex) {
                const StrokePoint point = stroke_point(path, vertex, pen_x, baseline, scale);
                const int point_x = round_to_int(point.x);
                const int point_y = round_to_int(point.y);
                if (vertex > 0) {
                    draw_line(frame, last_x, last_y, point_x, point_y, 1, colour);
                } else if (path.nverts == 1) {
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
        units += hershey_font_glyph(font_, static_cast<unsigned char>(character))->width;
    }
    return round_to_int(units * size_scale(size));
}

const StrokedFont* FontLibrary::find(int font_number, const std::vector<std::string>& directories) {
    const auto known = loaded_.find(font_number);
    if (known != loaded_.end()) {
        return known->second.get();
    }
    std::unique_ptr<StrokedFont>& font = loaded_[font_number];
    const char* file_name = font_file_name(font_number);
    if (file_name == nullptr) {
        return nullptr;
    }
    for (const std::string& directory : directories) {
        const std::filesystem::path path = std::filesystem::path(directory) / file_name;
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error)) {
            continue;
        }
        if (hershey_font* loaded = hershey_jhf_font_load(path.c_str())) {
            font = std::make_unique<StrokedFont>(loaded);
            return font.get();
        }
    }
    return nullptr;
}

}  // namespace bookshop
