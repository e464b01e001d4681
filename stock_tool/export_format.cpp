// Fields are looked at eight bytes at a time: most need only be copied as they are stored.
#include "stock_tool/export_format.h"

#include <nlohmann/json.hpp>

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "records/book.h"
#include "screen/text/code_page_437.h"
#include "stock_tool/word_scan.h"

namespace bookshop::stock_tool {

namespace {

// A field's text (up to its zero byte, or all 20 bytes) and whether any byte of it needs
// more than a copy.
struct FieldText {
    std::size_t length = kFieldSize;
    bool plain = true;
};

// The position of the first byte that `mask` marks in the word at `offset`, if any.
constexpr bool first_marked(std::uint64_t mask, std::size_t offset, std::size_t& position) {
    if (mask == 0) {
        return false;
    }
    position = offset + static_cast<std::size_t>(std::countr_zero(mask)) / 8;
    return true;
}

// `special` marks the bytes of a word that need more than a copy. The field is read as the
// words at 0, 8 and 12 (the last one's first four bytes seen again, which changes nothing):
// each search stops at the first word with a true mark, so every mark it reads is exact.
template <class Special>
FieldText field_text_of(const std::uint8_t* field, Special special) {
    FieldText text;
    std::size_t first_special = kFieldSize;
    bool zero_found = false;
    bool special_found = false;
    for (const std::size_t offset : {0, 8, 12}) {
        std::uint64_t word = 0;
        std::memcpy(&word, field + offset, sizeof word);
        zero_found = zero_found || first_marked(bytes_equal(word, 0), offset, text.length);
        special_found = special_found || first_marked(special(word), offset, first_special);
    }
    text.plain = first_special >= text.length;
    return text;
}

// The bytes of a word that need more than a copy in each form; lambdas, so that each
// field_text_of is made for one of them, with the marking inlined.
constexpr auto kCsvSpecial = [](std::uint64_t word) {
    return bytes_not_ascii(word) | bytes_equal(word, ',') | bytes_equal(word, '"') |
           bytes_equal(word, '\r') | bytes_equal(word, '\n');
};
constexpr auto kJsonSpecial = [](std::uint64_t word) {
    return bytes_not_ascii(word) | bytes_below(word, 0x20) | bytes_equal(word, '"') |
           bytes_equal(word, '\\');
};

char* put(std::string_view text, char* out) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

std::string_view utf8_of(const std::uint8_t* field, std::size_t length, std::string& scratch) {
    scratch.clear();
    append_utf8(std::string_view(reinterpret_cast<const char*>(field), length), scratch);
    return scratch;
}

char* put_csv_field(const std::uint8_t* field, char* out, std::string& scratch) {
    const FieldText text = field_text_of(field, kCsvSpecial);
    if (text.plain) {
        // The whole field at once, the bytes after its text overwritten next.
        std::memcpy(out, field, kFieldSize);
        return out + text.length;
    }
    const std::string_view utf8 = utf8_of(field, text.length, scratch);
    if (utf8.find_first_of(",\"\r\n") == std::string_view::npos) {
        return put(utf8, out);
    }
    *out++ = '"';
    for (const char character : utf8) {
        if (character == '"') {
            *out++ = '"';
        }
        *out++ = character;
    }
    *out++ = '"';
    return out;
}

char* put_json_field(const std::uint8_t* field, char* out, std::string& scratch) {
    const FieldText text = field_text_of(field, kJsonSpecial);
    if (text.plain) {
        *out++ = '"';
        std::memcpy(out, field, kFieldSize);
        out += text.length;
        *out++ = '"';
        return out;
    }
    return put(nlohmann::json(utf8_of(field, text.length, scratch)).dump(), out);
}

char* put_copies(std::span<const std::uint8_t, kBookSize> stored, char* out) {
    const auto copies = static_cast<std::int16_t>(
        static_cast<std::uint16_t>(stored[2 * kFieldSize] | (stored[2 * kFieldSize + 1] << 8)));
    return std::to_chars(out, out + 8, copies).ptr;
}

}  // namespace

char* put_csv_record(std::span<const std::uint8_t, kBookSize> stored, char* out,
                     std::string& scratch) {
    out = put_csv_field(stored.data(), out, scratch);
    *out++ = ',';
    out = put_csv_field(stored.data() + kFieldSize, out, scratch);
    *out++ = ',';
    out = put_copies(stored, out);
    return put("\r\n", out);
}

char* put_json_record(std::span<const std::uint8_t, kBookSize> stored, char* out,
                      std::string& scratch) {
    out = put_json_field(stored.data(), put("{\"title\":", out), scratch);
    out = put_json_field(stored.data() + kFieldSize, put(",\"author\":", out), scratch);
    out = put_copies(stored, put(",\"copies\":", out));
    *out++ = '}';
    return out;
}

}  // namespace bookshop::stock_tool
