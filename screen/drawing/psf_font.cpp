// Bitmap glyphs from the packaged VGA console fonts (PSF).
#include "screen/drawing/psf_font.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string_view>

#include "screen/drawing/font_files.h"
#include "screen/text/code_page_437.h"

namespace bookshop {
namespace {

constexpr std::array<std::uint8_t, 2> kPsf1Magic = {0x36, 0x04};
constexpr std::array<std::uint8_t, 4> kPsf2Magic = {0x72, 0xB5, 0x4A, 0x86};

std::uint32_t little_endian_32(const std::uint8_t* bytes) {
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
           (static_cast<std::uint32_t>(bytes[3]) << 24);
}

const PsfFont& load_or_throw(const std::string& path) {
    std::string error;
    std::optional<PsfFont> font = PsfFont::load(path, error);
    if (!font) {
        throw std::runtime_error(error);
    }
    static std::map<std::string, PsfFont> loaded;
    return loaded.emplace(path, std::move(*font)).first->second;
}

}  // namespace

std::optional<PsfFont> PsfFont::load(const std::string& path, std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (!read_console_font_file(path, bytes, error)) {
        return std::nullopt;
    }
    const auto bad = [&](const char* what) {
        error = path + ": " + what;
        return std::nullopt;
    };

    PsfFont font;
    std::size_t glyph_count = 0;
    std::size_t glyph_bytes = 0;
    std::size_t glyphs_at = 0;
    bool has_unicode_table = false;
    bool wide_table = false;  // PSF1 tables are 16-bit words, PSF2 tables UTF-8
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), kPsf1Magic.data(), 2) == 0) {
        const std::uint8_t mode = bytes[2];
        glyph_count = (mode & 0x01) ? 512 : 256;
        has_unicode_table = (mode & 0x06) != 0;
        wide_table = true;
        font.width_ = 8;
        font.height_ = bytes[3];
        font.row_bytes_ = 1;
        glyph_bytes = bytes[3];
        glyphs_at = 4;
    } else if (bytes.size() >= 32 && std::memcmp(bytes.data(), kPsf2Magic.data(), 4) == 0) {
        glyphs_at = little_endian_32(&bytes[8]);
        has_unicode_table = (little_endian_32(&bytes[12]) & 0x01) != 0;
        glyph_count = little_endian_32(&bytes[16]);
        glyph_bytes = little_endian_32(&bytes[20]);
        font.height_ = static_cast<int>(little_endian_32(&bytes[24]));
        font.width_ = static_cast<int>(little_endian_32(&bytes[28]));
        font.row_bytes_ = (font.width_ + 7) / 8;
        if (font.width_ <= 0 || font.height_ <= 0 ||
            glyph_bytes != static_cast<std::size_t>(font.row_bytes_ * font.height_)) {
            return bad("inconsistent glyph size");
        }
    } else {
        return bad("not a PSF font");
    }
    const std::size_t table_at = glyphs_at + glyph_count * glyph_bytes;
    if (glyph_bytes == 0 || table_at > bytes.size()) {
        return bad("truncated glyphs");
    }
    if (!has_unicode_table) {
        return bad("no Unicode table");
    }

    // Each glyph's table entry lists the characters it draws; sequences (after the
    // separator) are combinations and are skipped.
    std::map<char32_t, std::size_t> glyph_of;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::size_t at = table_at;
    for (std::size_t glyph = 0; glyph < glyph_count && at < bytes.size(); ++glyph) {
        bool in_sequence = false;
        while (at < bytes.size()) {
            char32_t character = 0;
            if (wide_table) {
                if (at + 1 >= bytes.size()) {
                    return bad("truncated Unicode table");
                }
                character = bytes[at] | (bytes[at + 1] << 8);
                at += 2;
                if (character == 0xFFFF) {
                    break;
                }
                if (character == 0xFFFE) {
                    in_sequence = true;
                    continue;
                }
            } else {
                if (bytes[at] == 0xFF) {
                    ++at;
                    break;
                }
                if (bytes[at] == 0xFE) {
                    ++at;
                    in_sequence = true;
                    continue;
                }
                if (!decode_utf8(text, at, character)) {
                    return bad("malformed Unicode table");
                }
            }
            if (!in_sequence) {
                glyph_of.emplace(character, glyph);
            }
        }
    }

    const std::array<char32_t, 256>& characters = code_page_437_characters();
    const auto replacement = glyph_of.find(kReplacementCharacter);
    font.glyphs_.assign(256 * glyph_bytes, 0);
    for (int byte = 0; byte < 256; ++byte) {
        auto found = glyph_of.find(characters[byte]);
        if (found == glyph_of.end()) {
            // Control bytes stay blank; printable ones without a glyph show the replacement.
            if (characters[byte] < 0x20 || replacement == glyph_of.end()) {
                continue;
            }
            found = replacement;
        }
        std::memcpy(&font.glyphs_[byte * glyph_bytes],
                    &bytes[glyphs_at + found->second * glyph_bytes], glyph_bytes);
    }
    return font;
}

bool PsfFont::pixel(std::uint8_t character, int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return false;
    }
    const std::uint8_t row = glyphs_[(character * height_ + y) * row_bytes_ + x / 8];
    return (row & (0x80 >> (x % 8))) != 0;
}

// Uni2 covers 218 of the 224 printable code page 437 bytes in both sizes, missing only
// shades and half blocks (16 px) or a few symbols (8 px); FullGreek-VGA16 covers one
// more but lacks letters such as å and ò, which book titles can hold.
const PsfFont& console_font_8x16() {
    static const PsfFont& font = load_or_throw(console_font_path("Uni2-VGA16"));
    return font;
}

const PsfFont& console_font_8x8() {
    static const PsfFont& font = load_or_throw(console_font_path("Uni2-VGA8"));
    return font;
}

}  // namespace bookshop
