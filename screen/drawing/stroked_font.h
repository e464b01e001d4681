// Stroked fonts 3, 4, 7, 8 and 10, read from the packaged Hershey font files.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "screen/drawing/stroked_glyphs.h"
#include "screen/surface/frame.h"

namespace bookshop {

// One loaded Hershey font.
class StrokedFont {
  public:
    explicit StrokedFont(StrokedGlyphs glyphs);

    // Draws `text` with the top of its line at y, in 1-px strokes; `size` is 1 to 10.
    // Returns the x just after the last character.
    int draw(Frame& frame, int x, int y, std::string_view text, int size,
             std::uint8_t colour) const;
    // A point of a stroke, in screen pixels, before any rounding.
    struct StrokePoint {
        double x;
        double y;
    };
    // Calls `visit` with each stroke of `text` as `draw` would place it: a polyline of one
    // or more points (one point is a dot). Returns the x just after the last character,
    // unrounded. For drawings other than the frame, such as a scalable icon.
    double for_each_stroke(double x, double y, std::string_view text, int size,
                           const std::function<void(std::span<const StrokePoint>)>& visit) const;
    // How far `text` advances at `size`, in pixels.
    int width(std::string_view text, int size) const;
    // How far any text reaches down from its top at `size`, in pixels.
    int height(int size) const;

  private:
    StrokedGlyphs glyphs_;
    int ascent_ = 0;   // font units from the baseline up to the highest stroke
    int descent_ = 0;  // font units from the baseline down to the lowest stroke
};

// The file name (without its extension) of stroked font `font_number`, or null when the
// number is no stroked font.
const char* stroked_font_name(int font_number);
// Every stroked font number, for the build step that prepares the fonts.
inline constexpr int kStrokedFontNumbers[] = {3, 4, 7, 8, 10};

// The stroked fonts by their number, each loaded at most once from the first directory
// that has its file.
class FontLibrary {
  public:
    // The font for `font_number` (3, 4, 7, 8 or 10), or null when the number is no
    // stroked font or its file is in none of `directories`.
    const StrokedFont* find(int font_number, const std::vector<std::string>& directories);

  private:
    std::map<int, std::unique_ptr<StrokedFont>> loaded_;  // null: searched, not found
};

}  // namespace bookshop
