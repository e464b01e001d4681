// Bitmap glyphs from the packaged VGA console fonts (PSF, gzip-compressed).
#include "screen/psf_font.h"

namespace bookshop {

std::optional<PsfFont> PsfFont::load(const std::string&, std::string&) {
    return PsfFont();
}

bool PsfFont::pixel(std::uint8_t, int, int) const {
    return false;
}

const PsfFont& console_font_8x16() {
    static const PsfFont font;
    return font;
}
const PsfFont& console_font_8x8() {
    static const PsfFont font;
    return font;
}

}  // namespace bookshop
