// Code page 437 and UTF-8: the two tables and the strict UTF-8 decoding.
#include "screen/text/code_page_437.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "tests/support/named_row.h"

namespace bookshop::testing {
namespace {

TEST(CodePage437, EveryByteGoesToUtf8AndBackToItself) {
    for (int byte = 1; byte < 256; ++byte) {
        std::string utf8;
        append_utf8(std::string(1, static_cast<char>(byte)), utf8);
        std::size_t at = 0;
        char32_t character = 0;
        ASSERT_TRUE(decode_utf8(utf8, at, character)) << byte;
        // The position must end just past the one character, which shows that the byte became a
        // single character with nothing after it.
        EXPECT_EQ(at, utf8.size()) << byte;
        EXPECT_EQ(code_page_437_byte(character), static_cast<std::uint8_t>(byte)) << byte;
    }
    std::string letters;
    // The round trip above would also pass with two tables that are wrong in the same way, so a
    // few bytes are pinned to their known characters here.
    append_utf8("caf\x82 \x9A\xE1\xFF", letters);
    EXPECT_EQ(letters, "caf\xC3\xA9 \xC3\x9C\xC3\x9F\xC2\xA0");  // café Üß and a no-break space
    EXPECT_EQ(code_page_437_byte(U'\u20AC'), std::nullopt);      // €
    EXPECT_EQ(code_page_437_byte(U'\u00E8'), 0x8A);              // è
}

struct DecodeCase {
    const char* name;
    std::string utf8;
    bool valid;
    // Read only when `valid` is true, so the refused sequences leave it out.
    char32_t character = 0;
};

using testing::PrintTo;

class Utf8Decoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8Decoding, TakesOneWholeCharacterOrRefusesAndStaysPut) {
    std::size_t at = 0;
    char32_t character = 0;
    EXPECT_EQ(decode_utf8(GetParam().utf8, at, character), GetParam().valid);
    // A refusal leaves the position at 0 even when the first byte was good, as in C3 28, where
    // only the second byte is wrong.
    EXPECT_EQ(at, GetParam().valid ? GetParam().utf8.size() : 0u);
    if (GetParam().valid) {
        EXPECT_EQ(character, GetParam().character);
    }
}

// The refused rows each break one rule: C0 AF and E0 80 AF both spell "/" (2F) in more bytes than
// it needs, ED A0 80 gives the surrogate D800, and F4 90 80 80 gives 110000, one past the last
// character 10FFFF. The row names become test names, so they must be unique and keep to letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8Decoding,
    ::testing::Values(DecodeCase{"ascii", "a", true, U'a'},
                      DecodeCase{"two_bytes", "\xC3\xA9", true, U'\u00E9'},
                      DecodeCase{"three_bytes", "\xE2\x82\xAC", true, U'\u20AC'},
                      DecodeCase{"four_bytes", "\xF0\x9F\x93\x96", true, U'\U0001F4D6'},
                      DecodeCase{"cut_short", "\xE2\x82", false},
                      DecodeCase{"stray_continuation", "\x80", false},
                      DecodeCase{"overlong_slash", "\xC0\xAF", false},
                      DecodeCase{"overlong_three", "\xE0\x80\xAF", false},
                      DecodeCase{"surrogate", "\xED\xA0\x80", false},
                      DecodeCase{"past_the_last_character", "\xF4\x90\x80\x80", false},
                      DecodeCase{"bad_continuation", "\xC3\x28", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bookshop::testing
