// Bitmap glyphs from the packaged VGA console fonts (PSF).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bookshop {

// A console font read through its Unicode table, indexed by code page 437 byte.
class PsfFont {
  public:
    // Loads a .psf file (gzip'd or plain on Linux, plain in the browser build); nullopt
    // with a reason in `error` when it cannot.
    static std::optional<PsfFont> load(const std::string& path, std::string& error);

    int width() const { return width_; }
    int height() const { return height_; }
    // Whether pixel (x, y) of the glyph for code page 437 byte `character` is set.
    // Bytes the font has no glyph for show as its replacement glyph (or a blank).
    bool pixel(std::uint8_t character, int x, int y) const;

  private:
    int width_ = 8;
    int height_ = 16;
    int row_bytes_ = 1;
    std::vector<std::uint8_t> glyphs_;  // 256 glyphs in code page order
};

// The packaged fonts, loaded once: 8 x 16 console cells and the 8 x 8 graphics font 0.
// A missing font file is fatal at start-up, with the path in the message.
const PsfFont& console_font_8x16();
const PsfFont& console_font_8x8();

}  // namespace bookshop
