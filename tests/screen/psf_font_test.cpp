// Reading console fonts: both PSF versions, compressed or not, through their Unicode table.
#include "screen/drawing/psf_font.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ios>
#include <optional>
#include <string>
#include <vector>

namespace bookshop {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Glyph 0 is a full block, glyph 1 a single top-left pixel, glyph 2 the bottom row.
constexpr int kGlyphHeight = 8;

// One byte holds one row, leftmost pixel in the top bit, so glyph g starts at byte g * 8. The
// count must be at least 3, because glyphs 0 to 2 are written whatever it is; any further glyphs
// stay blank.
Bytes glyph_bitmaps(int glyph_count) {
    Bytes bitmaps(glyph_count * kGlyphHeight, 0);
    for (int row = 0; row < kGlyphHeight; ++row) {
        bitmaps[row] = 0xFF;
    }
    bitmaps[kGlyphHeight] = 0x80;
    // The last row of glyph 2: byte 2 * 8 + 8 - 1 = 23.
    bitmaps[2 * kGlyphHeight + kGlyphHeight - 1] = 0xFF;
    return bitmaps;
}

// Low byte first, as PSF1 stores its table: 0x2588 becomes 0x88, 0x25. The value must fit in 16
// bits, since higher bits are lost.
void append_16(Bytes& bytes, unsigned value) {
    bytes.push_back(value & 0xFF);
    bytes.push_back(value >> 8);
}

// Low byte first, as the PSF2 header stores its fields: 32 becomes 0x20, 0, 0, 0.
void append_32(Bytes& bytes, unsigned value) {
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back((value >> shift) & 0xFF);
    }
}

// PSF1 with 256 glyphs: 'A' and U+2588 draw glyph 0, U+00E9 (code page 437 byte 0x82)
// glyph 1; glyph 2 is reached only through a combining sequence, which must not count.
Bytes psf1_font() {
    // Two magic bytes, the mode and the bytes per glyph. Mode 0x02 announces a Unicode table and
    // leaves the glyph count at 256, so the bitmaps and the table below must both cover 256
    // glyphs.
    Bytes bytes = {0x36, 0x04, 0x02, kGlyphHeight};
    const Bytes bitmaps = glyph_bitmaps(256);
    bytes.insert(bytes.end(), bitmaps.begin(), bitmaps.end());
    for (int glyph = 0; glyph < 256; ++glyph) {
        if (glyph == 0) {
            append_16(bytes, 'A');
            append_16(bytes, 0x2588);
        } else if (glyph == 1) {
            append_16(bytes, 0x00E9);
        } else if (glyph == 2) {
            // 0xFFFE opens a sequence: 'e' followed by U+0301, the combining acute accent, stands
            // for one character and not for a plain 'e'.
            append_16(bytes, 0xFFFE);
            append_16(bytes, 'e');
            append_16(bytes, 0x0301);
        }
        // Every glyph's list ends with 0xFFFF, even an empty one. Entries are matched to glyphs by
        // position alone, so a missing end mark would shift all later glyphs.
        append_16(bytes, 0xFFFF);
    }
    return bytes;
}

// PSF2 with 4 glyphs and a UTF-8 table: 'A' and U+2588 glyph 0, U+00E9 glyph 1,
// U+FFFD (the replacement) glyph 2.
Bytes psf2_font() {
    Bytes bytes = {0x72, 0xB5, 0x4A, 0x86};
    append_32(bytes, 0);   // version
    append_32(bytes, 32);  // header size
    append_32(bytes, 1);   // has a Unicode table
    append_32(bytes, 4);   // glyphs
    // Bytes per glyph: 8 rows of one byte, since a width of 8 fills exactly one byte.
    append_32(bytes, kGlyphHeight);
    append_32(bytes, kGlyphHeight);  // height
    append_32(bytes, 8);             // width
    const Bytes bitmaps = glyph_bitmaps(4);
    bytes.insert(bytes.end(), bitmaps.begin(), bitmaps.end());
    // The lists in glyph order, each closed by 0xFF, a byte that UTF-8 never uses: 'A' and E2 96
    // 88 (U+2588), then C3 A9 (U+00E9), then EF BF BD (U+FFFD). The last 0xFF closes the empty
    // list of glyph 3.
    const Bytes table = {'A',  0xE2, 0x96, 0x88, 0xFF, 0xC3, 0xA9,
                         0xFF, 0xEF, 0xBF, 0xBD, 0xFF, 0xFF};
    bytes.insert(bytes.end(), table.begin(), table.end());
    return bytes;
}

// Gives each test a directory of its own, made before the body runs and removed after it, even
// when an ASSERT ends the body early.
class PsfFontFile : public ::testing::Test {
  protected:
    std::string write(const std::string& name, const Bytes& bytes, bool compressed) {
        const std::string path = (directory_ / name).string();
        if (compressed) {
            gzFile file = gzopen(path.c_str(), "wb");
            gzwrite(file, bytes.data(), bytes.size());
            // Closing flushes the remaining compressed data, so it must come before the path is
            // handed to a reader.
            gzclose(file);
        } else {
            // The stream is a temporary, closed at the end of this statement, so the bytes are in
            // the file before the path is returned.
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        }
        return path;
    }

    void SetUp() override {
        // Process id and test name together keep apart tests that run at the same time.
        directory_ = std::filesystem::temp_directory_path() /
                     ("psf_font_test_" + std::to_string(::getpid()) + "_" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(directory_);
    }
    void TearDown() override { std::filesystem::remove_all(directory_); }

    std::filesystem::path directory_;
};

bool every_pixel_set(const PsfFont& font, std::uint8_t character) {
    for (int y = 0; y < font.height(); ++y) {
        for (int x = 0; x < font.width(); ++x) {
            if (!font.pixel(character, x, y)) {
                return false;
            }
        }
    }
    return true;
}

// The count tells the made-up glyphs apart: 64 for the block, 1 for the single pixel, 8 for the
// bottom row and 0 for a blank.
int pixels_set(const PsfFont& font, std::uint8_t character) {
    int count = 0;
    for (int y = 0; y < font.height(); ++y) {
        for (int x = 0; x < font.width(); ++x) {
            count += font.pixel(character, x, y) ? 1 : 0;
        }
    }
    return count;
}

TEST_F(PsfFontFile, GlyphsAreFoundByTheirCodePage437ByteInEitherVersionAndCompression) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool compressed;
    };
    const Case cases[] = {
        {"v1.psf.gz", psf1_font(), true},
        {"v1.psf", psf1_font(), false},
        {"v2.psf.gz", psf2_font(), true},
        {"v2.psf", psf2_font(), false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::string error;
        const std::optional<PsfFont> font =
            PsfFont::load(write(test.name, test.bytes, test.compressed), error);
        // Must stop the test on failure, as the lines below dereference the optional.
        ASSERT_TRUE(font.has_value()) << error;
        EXPECT_EQ(font->width(), 8);
        EXPECT_EQ(font->height(), kGlyphHeight);
        EXPECT_TRUE(every_pixel_set(*font, 'A'));
        EXPECT_TRUE(every_pixel_set(*font, 0xDB));  // the full block, U+2588
        // 0x82 is é in code page 437 (not in Latin-1, where it would be a control).
        EXPECT_EQ(pixels_set(*font, 0x82), 1);
        // With a count of 1, this fixes where the only pixel is, so a mirrored or flipped glyph
        // would fail.
        EXPECT_TRUE(font->pixel(0x82, 0, 0));
        EXPECT_FALSE(font->pixel('A', 8, 0));  // outside the cell
        EXPECT_FALSE(font->pixel('A', 0, -1));
    }
}

TEST_F(PsfFontFile, UnlistedBytesShowTheReplacementGlyphOrBlank) {
    std::string error;
    const std::optional<PsfFont> with_replacement =
        PsfFont::load(write("v2.psf", psf2_font(), false), error);
    ASSERT_TRUE(with_replacement.has_value()) << error;
    EXPECT_EQ(pixels_set(*with_replacement, 'Z'), 8);   // the bottom row of glyph 2
    EXPECT_EQ(pixels_set(*with_replacement, 0x01), 0);  // control bytes stay blank

    // PSF1's only route to glyph 2 is a combining sequence: 'e' must not take it.
    const std::optional<PsfFont> without =
        PsfFont::load(write("v1.psf", psf1_font(), false), error);
    ASSERT_TRUE(without.has_value()) << error;
    // Had the sequence counted, 'e' would show the 8 pixels of glyph 2.
    EXPECT_EQ(pixels_set(*without, 'e'), 0);
    // This font's table lists no U+FFFD, so there is no replacement to fall back on.
    EXPECT_EQ(pixels_set(*without, 'Z'), 0);
}

TEST_F(PsfFontFile, UnreadableFilesAreRefusedNamingThePath) {
    Bytes truncated = psf2_font();
    // Keeps the 32-byte header and 8 bytes of bitmap: glyph 0 alone, where the header promises
    // four glyphs.
    truncated.resize(40);
    Bytes no_table = psf1_font();
    // Clears the mode byte, so the header no longer announces the table, though its bytes still
    // follow the bitmaps.
    no_table[2] = 0x00;
    const std::string paths[] = {
        (directory_ / "absent.psf.gz").string(),
        write("text.psf", Bytes{'h', 'e', 'l', 'l', 'o'}, false),
        write("truncated.psf.gz", truncated, true),
        write("no_table.psf", no_table, false),
    };
    for (const std::string& path : paths) {
        std::string error;
        EXPECT_FALSE(PsfFont::load(path, error).has_value()) << path;
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
}

TEST(PackagedConsoleFonts, HaveTheirCellSizesAndDrawCodePage437) {
    const PsfFont* fonts[] = {&console_font_8x16(), &console_font_8x8()};
    EXPECT_EQ(fonts[0]->height(), 16);
    EXPECT_EQ(fonts[1]->height(), 8);
    for (const PsfFont* font : fonts) {
        SCOPED_TRACE(font->height());
        EXPECT_EQ(font->width(), 8);
        EXPECT_EQ(pixels_set(*font, ' '), 0);
        EXPECT_GT(pixels_set(*font, 'A'), 8);
        EXPECT_GT(pixels_set(*font, 0x82), 8);                       // é
        // Differing counts prove differing glyphs, so 0x82 was not drawn with the unaccented
        // letter.
        EXPECT_NE(pixels_set(*font, 0x82), pixels_set(*font, 'e'));  // not a plain e
        EXPECT_TRUE(every_pixel_set(*font, 0xDB));                   // full block
        bool full_row = false;                                       // ─ box-drawing line
        for (int y = 0; y < font->height(); ++y) {
            int row = 0;
            for (int x = 0; x < 8; ++x) {
                row += font->pixel(0xC4, x, y) ? 1 : 0;
            }
            // Which row holds the line depends on the font, so any row with all 8 pixels set will
            // do.
            full_row = full_row || row == 8;
        }
        EXPECT_TRUE(full_row);
    }
}

}  // namespace
}  // namespace bookshop
