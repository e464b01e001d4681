// Writes the icon as SVG: a circle for the disc, a polyline for each stroke of the title.
#include "desktop/icon_svg.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <system_error>

#include "desktop/icon_design.h"
#include "screen/drawing/stroked_font.h"
#include "screen/picture/image.h"

namespace bookshop::desktop {
namespace {

// Pen width of the title, in the drawing's units: the pen of the 256 px icon.
constexpr double kTitleStrokeWidth = 3.0;

// Gives a palette entry as SVG writes colours. The zero padding matters: 0x00AAAA must become
// #00AAAA, not #AAAA. The index is not checked, so it must lie within the palette.
std::string colour_of(int palette_index) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", kVgaPalette[static_cast<std::size_t>(palette_index)]);
    return text;
}

// Two decimals keep a stroke's fractional coordinates, which the scalable drawing can show.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// Builds the whole document in memory. SVG paints in document order, so the background comes
// first, then the disc, then the words.
std::string drawing(const StrokedFont& font, IconShape shape) {
    const std::string size = std::to_string(kIconSquare);
    std::string svg =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
        size + "\" height=\"" + size + "\" viewBox=\"0 0 " + size + " " + size + "\">\n";
    // Behind the disc the square is black; for the full square this rectangle alone is the cyan
    // ground and no circle follows.
    svg += "<rect width=\"" + size + "\" height=\"" + size + "\" fill=\"" +
           colour_of(shape == IconShape::disc ? kBlack : kCyan) + "\"/>\n";
    if (shape == IconShape::disc) {
        svg += "<circle cx=\"" + std::to_string(kDiscCentre) + "\" cy=\"" +
               std::to_string(kDiscCentre) + "\" r=\"" + std::to_string(kDiscRadius) +
               "\" fill=\"" + colour_of(kCyan) + "\"/>\n";
    }
    // The group holds the pen for every stroke inside it. Without fill="none" each polyline would
    // be filled as if it were a closed shape.
    svg += "<g fill=\"none\" stroke=\"" + colour_of(kBlack) + "\" stroke-width=\"" +
           number(kTitleStrokeWidth) + "\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
    for (const TitleWord& word : kTitleWords) {
        // Each stroke that the font reports becomes a polyline of its own, so the pen is lifted
        // between strokes.
        font.for_each_stroke(word_left(font, word.text), word.top, word.text, kTitleSize,
                             [&](std::span<const StrokedFont::StrokePoint> points) {
                                 // A one-point stroke is a dot: a line to itself, which the
                                 // round cap draws as one.
                                 svg += "<polyline points=\"";
                                 for (const auto& point : points) {
                                     svg += number(point.x) + "," + number(point.y) + " ";
                                 }
                                 // The loop above has written the point once, with a space after
                                 // it; this second copy gives the line its other end.
                                 if (points.size() == 1) {
                                     svg += number(points[0].x) + "," + number(points[0].y);
                                 }
                                 svg += "\"/>\n";
                             });
    }
    svg += "</g>\n</svg>\n";
    return svg;
}

}  // namespace

std::error_code write_icon_svg(const std::string& path, IconShape shape, std::string& error) {
    FontLibrary fonts;
    const StrokedFont* title_font = find_title_font(fonts, error);
    if (title_font == nullptr) {
        return std::make_error_code(std::errc::no_such_file_or_directory);
    }
    // The drawing is complete before the file is opened, since opening with "wb" empties a file
    // already there: a missing font leaves it untouched.
    const std::string svg = drawing(*title_font, shape);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        // Kept at once, as a later library call may change errno.
        const int reason = errno;
        error = std::strerror(reason);
        return {reason, std::generic_category()};
    }
    // fwrite may only fill the stream's buffer; the flush hands the bytes to the system, so that a
    // failed write shows here.
    const bool written =
        std::fwrite(svg.data(), 1, svg.size(), file) == svg.size() && std::fflush(file) == 0;
    // Read before fclose, which may set errno itself. The file is closed either way, and the first
    // failure is the one reported.
    int reason = written ? 0 : errno;
    // A full disk may show only when the file is closed.
    if (std::fclose(file) != 0 && reason == 0) {
        reason = errno;
    }
    if (reason != 0) {
        error = std::strerror(reason);
        return {reason, std::generic_category()};
    }
    return {};
}

}  // namespace bookshop::desktop
