// Text in the PC code page 437 (the program's code page) and in UTF-8, both ways.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bookshop {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The Unicode character each code page 437 byte stands for, as the system's iconv tables
// give it (control bytes are the control characters). Read once; throws
// std::runtime_error when the system cannot convert code page 437.
const std::array<char32_t, 256>& code_page_437_characters();

// The code page 437 byte that stands for `character`, when the code page has one.
std::optional<std::uint8_t> code_page_437_byte(char32_t character);

// Appends code page 437 `text` to `out` as UTF-8.
void append_utf8(std::string_view code_page_437_text, std::string& out);

// Decodes the UTF-8 character at `at` and moves past it. A malformed, overlong, cut-short
// or surrogate sequence gives false and leaves `at` where it was.
[[nodiscard]] bool decode_utf8(std::string_view utf8, std::size_t& at, char32_t& character);

}  // namespace bookshop
