// Code page 437 to Unicode by the system's iconv, read once into tables for both ways.
#include "screen/text/code_page_437.h"

#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace bookshop {

namespace {

// Why iconv_open failed. It says EINVAL ("no such conversion") also when it could not open
// the conversion's module, most often for want of a file handle: a file opened now tells
// which it was.
std::string iconv_failure(std::error_code reason) {
    // Only EINVAL is ambiguous. Any other reason skips the probe and is reported with the system's
    // own words for it.
    if (reason == std::errc::invalid_argument) {
        const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (probe < 0) {
            // The probe's own errno replaces the EINVAL, so that a process out of file handles is
            // told so rather than that the conversion is missing.
            reason = std::error_code(errno, std::generic_category());
        } else {
            ::close(probe);
            return "iconv cannot convert from CP437";
        }
    }
    return "cannot load iconv's CP437 table: " + reason.message();
}

// Converts the 256 byte values one at a time, each in a call of its own, so that a byte iconv
// refuses spoils only its own entry.
std::array<char32_t, 256> read_iconv_table() {
    std::array<char32_t, 256> characters{};
    // Naming the byte order keeps iconv from writing a byte-order mark first, so each character
    // comes out as exactly the four bytes that `out` holds.
    iconv_t converter = iconv_open("UTF-32LE", "CP437");
    // iconv_open's failure value is (iconv_t)-1; there is no other way to test for it.
    if (converter == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr)
        throw std::runtime_error(iconv_failure(std::error_code(errno, std::generic_category())));
    }
    for (int byte = 0; byte < 256; ++byte) {
        // iconv moves the pointers and lowers the counts it is given, so all of them are set up
        // again for each byte.
        char in = static_cast<char>(byte);
        std::array<unsigned char, 4> out{};
        char* in_at = &in;
        char* out_at = reinterpret_cast<char*>(out.data());
        std::size_t in_left = 1;
        std::size_t out_left = out.size();
        if (iconv(converter, &in_at, &in_left, &out_at, &out_left) ==
            static_cast<std::size_t>(-1)) {
            // bytes_by_character() leaves these entries out, so a byte without a character is
            // never an answer on the way back.
            characters[byte] = kReplacementCharacter;
        } else {
            // Put together lowest byte first, whatever the machine's own order: byte 0x82 gives E9
            // 00 00 00, which is U+00E9. The top byte is widened before its shift because as an
            // int it could run into the sign bit.
            characters[byte] =
                out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<char32_t>(out[3]) << 24);
        }
        // A call without input puts the converter back in its initial state, so nothing of a
        // refused byte carries over to the next.
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(converter);
    return characters;
}

// The UTF-8 form of one character.
void append_character(char32_t character, std::string& out) {
    if (character < 0x80) {
        out.push_back(static_cast<char>(character));
    } else if (character < 0x800) {
        // U+00E9: the top bits 3 give C3 and the low six bits 0x29 give A9.
        out.push_back(static_cast<char>(0xC0 | (character >> 6)));
        out.push_back(static_cast<char>(0x80 | (character & 0x3F)));
    } else if (character < 0x10000) {
        // U+2500, a box-drawing line, splits into 2, 0x14 and 0 and so becomes E2 94 80.
        out.push_back(static_cast<char>(0xE0 | (character >> 12)));
        out.push_back(static_cast<char>(0x80 | ((character >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (character & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (character >> 18)));
        out.push_back(static_cast<char>(0x80 | ((character >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((character >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (character & 0x3F)));
    }
}

// Each byte's UTF-8 form, so that converting a stock to text is one table look-up a byte.
struct Utf8Forms {
    // Four bytes is the longest form append_character makes; `lengths` tells how many of them
    // count.
    std::array<std::array<char, 4>, 256> bytes{};
    std::array<std::uint8_t, 256> lengths{};
};

const Utf8Forms& utf8_forms() {
    // Made on the first call. If reading the iconv table throws, the static stays unmade and the
    // next call tries again.
    static const Utf8Forms forms = [] {
        Utf8Forms made;
        for (int byte = 0; byte < 256; ++byte) {
            std::string form;
            append_character(code_page_437_characters()[byte], form);
            std::copy(form.begin(), form.end(), made.bytes[byte].begin());
            made.lengths[byte] = static_cast<std::uint8_t>(form.size());
        }
        return made;
    }();
    return forms;
}

// (character, byte) sorted by character, for the way back.
const std::vector<std::pair<char32_t, std::uint8_t>>& bytes_by_character() {
    static const auto table = [] {
        std::vector<std::pair<char32_t, std::uint8_t>> made;
        for (int byte = 0; byte < 256; ++byte) {
            const char32_t character = code_page_437_characters()[byte];
            if (character != kReplacementCharacter) {
                made.emplace_back(character, static_cast<std::uint8_t>(byte));
            }
        }
        // Pairs order by character and then by byte, so if two bytes shared a character the lower
        // byte would come first and be the one found.
        std::sort(made.begin(), made.end());
        return made;
    }();
    return table;
}

}  // namespace

const std::array<char32_t, 256>& code_page_437_characters() {
    static const std::array<char32_t, 256> characters = read_iconv_table();
    return characters;
}

std::optional<std::uint8_t> code_page_437_byte(char32_t character) {
    // Most text is ASCII, which the code page keeps as it is.
    static const bool ascii_kept = [] {
        // The shortcut below answers without a search, so it is taken only once the table itself
        // has shown that all 128 bytes map to themselves.
        for (char32_t byte = 0; byte < 0x80; ++byte) {
            if (code_page_437_characters()[byte] != byte) {
                return false;
            }
        }
        return true;
    }();
    if (character < 0x80 && ascii_kept) {
        return static_cast<std::uint8_t>(character);
    }
    const auto& table = bytes_by_character();
    // With 0 as its byte, the key sorts at or before every pair of that character, so the search
    // lands on the first of them.
    const auto found = std::lower_bound(table.begin(), table.end(),
                                        std::pair<char32_t, std::uint8_t>{character, 0});
    // lower_bound stops at the next larger character when this one is absent, hence the second
    // test.
    if (found == table.end() || found->first != character) {
        return std::nullopt;
    }
    return found->second;
}

void append_utf8(std::string_view code_page_437_text, std::string& out) {
    const Utf8Forms& forms = utf8_forms();
    for (const char byte : code_page_437_text) {
        // A plain char may be signed; without the cast, bytes from 0x80 up could index before the
        // table.
        const auto index = static_cast<std::uint8_t>(byte);
        if (forms.lengths[index] == 1) {
            out.push_back(forms.bytes[index][0]);
        } else {
            out.append(forms.bytes[index].data(), forms.lengths[index]);
        }
    }
}

bool decode_utf8(std::string_view utf8, std::size_t& at, char32_t& character) {
    if (at >= utf8.size()) {
        return false;
    }
    const auto lead = static_cast<std::uint8_t>(utf8[at]);
    // The lead byte's high bits give the number of continuation bytes. A continuation byte in the
    // lead's place, or a byte from 0xF8 up, gives -1.
    const int extra = lead < 0x80             ? 0
                      : (lead & 0xE0) == 0xC0 ? 1
                      : (lead & 0xF0) == 0xE0 ? 2
                      : (lead & 0xF8) == 0xF0 ? 3
                                              : -1;
    // The character needs `extra` + 1 bytes: a lead of E2 (extra 2) with only two bytes left is
    // cut short.
    if (extra < 0 || utf8.size() - at <= static_cast<std::size_t>(extra)) {
        return false;
    }
    // The mask keeps the lead's payload: 0x1F, 0x0F or 0x07 for one, two or three continuation
    // bytes. C3 A9 starts as 3 and becomes 3 << 6 | 0x29, which is 0xE9.
    char32_t decoded = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        const auto next = static_cast<std::uint8_t>(utf8[at + i]);
        if ((next & 0xC0) != 0x80) {
            return false;
        }
        decoded = (decoded << 6) | (next & 0x3F);
    }
    static constexpr char32_t kSmallestOfLength[] = {0, 0x80, 0x800, 0x10000};
    // C0 80 decodes to 0, below the 0x80 where two-byte forms begin, so it is refused as overlong.
    if (decoded < kSmallestOfLength[extra] || decoded > 0x10FFFF ||
        (decoded >= 0xD800 && decoded <= 0xDFFF)) {
        return false;
    }
    // Both results are set only after every test has passed, so a refusal leaves the caller's
    // `character` unchanged too.
    character = decoded;
    at += static_cast<std::size_t>(extra) + 1;
    return true;
}

}  // namespace bookshop
