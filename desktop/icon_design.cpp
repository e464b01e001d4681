// The icon's title font and the centring of its words.
#include "desktop/icon_design.h"

#include "screen/drawing/stroked_font.h"

#include <string>
#include <string_view>

namespace bookshop::desktop {
namespace {

constexpr const char* kPackagedFontDirectory = "/usr/share/hershey-fonts";

}  // namespace

const StrokedFont* find_title_font(FontLibrary& fonts, std::string& error) {
    // `error` is written only when the font is missing; a font that is found leaves it as it was.
    const StrokedFont* font = fonts.find(kTitleFont, {kPackagedFontDirectory});
    if (font == nullptr) {
        error = std::string("no stroked script font in ") + kPackagedFontDirectory;
    }
    return font;
}

int word_left(const StrokedFont& font, std::string_view word) {
    // kDiscCentre is 240, so a word 300 pixels wide starts at 90.
    return kDiscCentre - font.width(word, kTitleSize) / 2;
}

}  // namespace bookshop::desktop
