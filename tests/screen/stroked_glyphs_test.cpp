// The prepared form of stroked glyphs, which the browser build draws its stroked text from.
#include "screen/drawing/stroked_glyphs.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "screen/drawing/font_files.h"
#include "screen/drawing/stroked_font.h"

namespace bookshop {
namespace {

// Every packaged stroked font comes back glyph for glyph, so both builds draw the same text.
TEST(PreparedStrokedGlyphs, CarryEveryPackagedFontWhole) {
    for (const int number : kStrokedFontNumbers) {
        SCOPED_TRACE(number);
        // Reads the installed font from the system's directory, so this test needs the Hershey
        // fonts package on the machine.
        const std::optional<StrokedGlyphs> packaged = read_stroked_font_file(
            "/usr/share/hershey-fonts/" + stroked_font_file_name(stroked_font_name(number)));
        ASSERT_TRUE(packaged.has_value());
        const std::optional<StrokedGlyphs> prepared =
            parse_prepared_stroked_glyphs(prepared_stroked_glyphs(*packaged));
        ASSERT_TRUE(prepared.has_value());
        // Compares the whole glyph sets, so one changed point or width in any glyph fails the
        // font.
        EXPECT_TRUE(*prepared == *packaged);
        // Two empty sets would also compare equal; a letter with strokes shows that there was
        // something to carry.
        EXPECT_GT((*prepared)['A'].strokes.size(), 0u);
    }
}

TEST(PreparedStrokedGlyphs, KeepDotsNegativeUnitsAndEmptyGlyphs) {
    // The braces zero the whole set, so glyphs not assigned below are compared as empty ones.
    StrokedGlyphs glyphs{};
    // One stroke with a single point is a dot and must not be dropped as a line without length.
    glyphs['.'] = {6, {{{0, 1}}}};
    glyphs['-'] = {-3, {{{-5, -9}, {5, 12}}, {{1, 1}, {2, 2}, {3, 3}}}};
    glyphs[' '] = {16, {}};
    // 255 is the highest byte a glyph can have; the refusals below start at 256.
    glyphs[255] = {0, {{}}};
    const std::optional<StrokedGlyphs> read =
        parse_prepared_stroked_glyphs(prepared_stroked_glyphs(glyphs));
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(*read == glyphs);
    // No text at all is valid and simply lists no glyphs, unlike a header that breaks off.
    EXPECT_TRUE(parse_prepared_stroked_glyphs("").has_value());
}

TEST(PreparedStrokedGlyphs, RefuseWhatIsMalformed) {
    // A glyph's line holds its byte, its width and its stroke count. A line per stroke follows,
    // with the point count and then that many x y pairs. The huge count case claims 99999999
    // points and gives one, so it must end in a refusal like any other missing point.
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"a word", "65 10 1\n2 0 0 x 1\n"},
        {"a byte past 255", "256 10 0\n"},
        {"a negative byte", "-1 10 0\n"},
        {"a stroke missing", "65 10 2\n1 0 0\n"},
        {"a point missing", "65 10 1\n2 0 0 1\n"},
        {"a negative stroke count", "65 10 -1\n"},
        {"a huge point count", "65 10 1\n99999999 0 0\n"},
        {"a glyph header cut short", "65 10\n"},
    };
    for (const auto& test : cases) {
        EXPECT_FALSE(parse_prepared_stroked_glyphs(test.text).has_value()) << test.name;
    }
}

}  // namespace
}  // namespace bookshop
