// Bitmap glyphs from the packaged VGA console fonts (PSF).
#include "screen/drawing/psf_font.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// Where a PSF file keeps its glyphs, and how its Unicode table is written.
struct PsfLayout {
    int width = 8;
    int height = 0;
    int row_bytes = 1;
    std::size_t glyph_count = 0;
    std::size_t glyph_bytes = 0;
    std::size_t glyphs_at = 0;
    bool has_unicode_table = false;
    bool wide_table = false;  // PSF1 tables are 16-bit words, PSF2 tables UTF-8
};

// Reads the PSF1 or PSF2 header; nullptr, or what is wrong with it.
const char* read_layout(const std::vector<std::uint8_t>& bytes, PsfLayout& layout) {
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), kPsf1Magic.data(), 2) == 0) {
        const std::uint8_t mode = bytes[2];
        layout.glyph_count = (mode & 0x01) ? 512 : 256;
        layout.has_unicode_table = (mode & 0x06) != 0;
        layout.wide_table = true;
        layout.width = 8;
        layout.height = bytes[3];
        layout.row_bytes = 1;
        layout.glyph_bytes = bytes[3];
        layout.glyphs_at = 4;
        return nullptr;
    }
    if (bytes.size() >= 32 && std::memcmp(bytes.data(), kPsf2Magic.data(), 4) == 0) {
        layout.glyphs_at = little_endian_32(&bytes[8]);
        layout.has_unicode_table = (little_endian_32(&bytes[12]) & 0x01) != 0;
        layout.glyph_count = little_endian_32(&bytes[16]);
        layout.glyph_bytes = little_endian_32(&bytes[20]);
        layout.height = static_cast<int>(little_endian_32(&bytes[24]));
        layout.width = static_cast<int>(little_endian_32(&bytes[28]));
        layout.row_bytes = (layout.width + 7) / 8;
        if (layout.width <= 0 || layout.height <= 0 ||
            layout.glyph_bytes != static_cast<std::size_t>(layout.row_bytes) *
                                      static_cast<std::size_t>(layout.height)) {
            return "inconsistent glyph size";
        }
        return nullptr;
    }
    return "not a PSF font";
}

enum class TableItem : std::uint8_t { character, sequence_start, entry_end, truncated, malformed };

// The Unicode table's item at `at`, which it passes; a character goes to `character`.
TableItem next_table_item(const std::vector<std::uint8_t>& bytes, bool wide_table, std::size_t& at,
                          char32_t& character) {
    if (wide_table) {
        if (at + 1 >= bytes.size()) {
            return TableItem::truncated;
        }
        character = bytes[at] | (bytes[at + 1] << 8);
        at += 2;
        if (character == 0xFFFF) {
            return TableItem::entry_end;
        }
        return character == 0xFFFE ? TableItem::sequence_start : TableItem::character;
    }
    if (bytes[at] == 0xFF) {
        ++at;
        return TableItem::entry_end;
    }
    if (bytes[at] == 0xFE) {
        ++at;
        return TableItem::sequence_start;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return decode_utf8(text, at, character) ? TableItem::character : TableItem::malformed;
}

// Each glyph's table entry lists the characters it draws; sequences (after the separator)
// are combinations and are skipped. Returns nullptr, or what is wrong with the table.
const char* read_unicode_table(const std::vector<std::uint8_t>& bytes, const PsfLayout& layout,
                               std::size_t table_at, std::map<char32_t, std::size_t>& glyph_of) {
    std::size_t at = table_at;
    for (std::size_t glyph = 0; glyph < layout.glyph_count && at < bytes.size(); ++glyph) {
        bool in_sequence = false;
        bool entry_ended = false;
        while (!entry_ended && at < bytes.size()) {
            char32_t character = 0;
            switch (next_table_item(bytes, layout.wide_table, at, character)) {
                case TableItem::truncated:
                    return "truncated Unicode table";
                case TableItem::malformed:
                    return "malformed Unicode table";
                case TableItem::entry_end:
                    entry_ended = true;
                    break;
                case TableItem::sequence_start:
                    in_sequence = true;
                    break;
                case TableItem::character:
                    if (!in_sequence) {
                        glyph_of.emplace(character, glyph);
                    }
                    break;
            }
        }
    }
    return nullptr;
}

// The glyphs of the 256 code page 437 bytes, in that order.
std::vector<std::uint8_t> glyphs_in_code_page_order(
    const std::vector<std::uint8_t>& bytes, const PsfLayout& layout,
    const std::map<char32_t, std::size_t>& glyph_of) {
    const std::array<char32_t, 256>& characters = code_page_437_characters();
    const auto replacement = glyph_of.find(kReplacementCharacter);
    std::vector<std::uint8_t> glyphs(256 * layout.glyph_bytes, 0);
    for (std::size_t byte = 0; byte < 256; ++byte) {
        auto found = glyph_of.find(characters[byte]);
        if (found == glyph_of.end()) {
            // Control bytes stay blank; printable ones without a glyph show the replacement.
            if (characters[byte] < 0x20 || replacement == glyph_of.end()) {
                continue;
            }
            found = replacement;
        }
        std::memcpy(&glyphs[byte * layout.glyph_bytes],
                    &bytes[layout.glyphs_at + found->second * layout.glyph_bytes],
                    layout.glyph_bytes);
    }
    return glyphs;
}

PsfFont load_or_throw(const std::string& path) {
    std::string error;
    std::optional<PsfFont> font = PsfFont::load(path, error);
    if (!font) {
        throw std::runtime_error(error);
    }
    return std::move(*font);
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

    PsfLayout layout;
    if (const char* wrong = read_layout(bytes, layout)) {
        return bad(wrong);
    }
    const std::size_t table_at = layout.glyphs_at + layout.glyph_count * layout.glyph_bytes;
    if (layout.glyph_bytes == 0 || table_at > bytes.size()) {
        return bad("truncated glyphs");
    }
    if (!layout.has_unicode_table) {
        return bad("no Unicode table");
    }
    std::map<char32_t, std::size_t> glyph_of;
    if (const char* wrong = read_unicode_table(bytes, layout, table_at, glyph_of)) {
        return bad(wrong);
    }

    PsfFont font;
    font.width_ = layout.width;
    font.height_ = layout.height;
    font.row_bytes_ = layout.row_bytes;
    font.glyphs_ = glyphs_in_code_page_order(bytes, layout, glyph_of);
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
    static const PsfFont font = load_or_throw(console_font_path("Uni2-VGA16"));
    return font;
}

const PsfFont& console_font_8x8() {
    static const PsfFont font = load_or_throw(console_font_path("Uni2-VGA8"));
    return font;
}

}  // namespace bookshop
