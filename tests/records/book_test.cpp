// The book record: its 42 stored bytes and its fields read from untrusted files.
#include "records/book.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/trace_reading.h"

namespace bookshop::testing {
namespace {

// Expected records are built by hand here, byte by byte, and held against what to_bytes,
// from_bytes, set_field and field_text make of the same values. Two padded fields and a two-byte
// count give the 42 bytes, and the layout test goes from record to bytes and back again. The later
// tests take the awkward fields: old text behind the zero byte, text too long to fit, and fields
// with no zero byte at all.
std::vector<std::uint8_t> field_bytes(std::string_view text) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.resize(kFieldSize, 0);
    return bytes;
}

// The two count bytes come in separately, so the expected order is written out by the caller and
// not worked out by the kind of code under test: 258 is 0x0102 and is passed as 0x02, 0x01.
std::vector<std::uint8_t> stored(std::string_view name, std::string_view author, std::uint8_t low,
                                 std::uint8_t high) {
    std::vector<std::uint8_t> bytes = field_bytes(name);
    const std::vector<std::uint8_t> author_bytes = field_bytes(author);
    bytes.insert(bytes.end(), author_bytes.begin(), author_bytes.end());
    bytes.push_back(low);
    bytes.push_back(high);
    return bytes;
}

struct LayoutCase {
    std::string name;
    std::string author;
    std::int16_t copies;
    std::vector<std::uint8_t> bytes;
    std::string shown;
};

TEST(BookLayout, StoredFormIsNameAuthorAndLittleEndianCopies) {
    const std::string nineteen = "abcdefghijklmnopqrs";
    // The counts sit at the edges of 16 signed bits: 32767 is 0x7FFF, stored FF 7F, and -32768 is
    // 0x8000, stored 00 80. A swapped byte order would pass with -1 (FF FF) but not with these or
    // 258. Nineteen letters are the longest text that still leaves room for a zero byte.
    const std::vector<LayoutCase> cases = {
        {"ab", "cd", 5, stored("ab", "cd", 0x05, 0x00), shown("ab", "cd", 5)},
        {"ab", "cd", -1, stored("ab", "cd", 0xFF, 0xFF), shown("ab", "cd", -1)},
        {"x", "y", 32767, stored("x", "y", 0xFF, 0x7F), shown("x", "y", 32767)},
        {"x", "y", -32768, stored("x", "y", 0x00, 0x80), shown("x", "y", -32768)},
        {"x", "y", 258, stored("x", "y", 0x02, 0x01), shown("x", "y", 258)},
        {nineteen, "", 0, stored(nineteen, "", 0, 0), shown(nineteen, "", 0)},
        {"", "", 0, std::vector<std::uint8_t>(kBookSize, 0), shown("", "", 0)},
    };
    for (const LayoutCase& each : cases) {
        SCOPED_TRACE(each.name + "/" + std::to_string(each.copies));
        book record;
        set_field(record.name, each.name);
        set_field(record.author, each.author);
        record.a = each.copies;
        const BookBytes bytes = to_bytes(record);
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), each.bytes);

        // Reading back starts from bytes already held against the handwritten ones, so the same
        // mistake in both directions cannot cancel out unseen.
        const book back = from_bytes(bytes);
        EXPECT_EQ(field_text(back.name), each.name);
        EXPECT_EQ(field_text(back.author), each.author);
        EXPECT_EQ(back.a, each.copies);
    }
}

TEST(BookLayout, BytesAfterTheZeroByteAreWrittenAsZeros) {
    // The shared record buffer keeps an older, longer title behind the new one.
    book record;
    set_field(record.name, "a-much-longer-title");
    set_field(record.author, "someone-else");
    // Three bytes are 'a', 'b' and the zero. Going round set_field leaves "uch-longer-title" in
    // the field from index 3 on, which must not reach the stored form.
    std::memcpy(record.name, "ab", 3);
    std::memcpy(record.author, "cd", 3);
    record.a = 5;
    const BookBytes bytes = to_bytes(record);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), stored("ab", "cd", 5, 0));
}

TEST(BookLayout, SetFieldCutsAtNineteenAndEndsInZero) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"abc", "abc"},
        {"abcdefghijklmnopqrs", "abcdefghijklmnopqrs"},
        {"abcdefghijklmnopqrst", "abcdefghijklmnopqrs"},
        {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrs"},
    };
    for (const auto& [typed, kept] : cases) {
        char field[kFieldSize];
        // A field full of 'Z' shows each byte that set_field leaves alone; unset memory might
        // happen to hold zeros.
        std::memset(field, 'Z', sizeof field);
        set_field(field, typed);
        EXPECT_EQ(field_text(field), kept) << typed;
        // For "abc" this checks indexes 3 to 19, for a text cut at nineteen just index 19.
        for (std::size_t i = kept.size(); i < kFieldSize; ++i) {
            EXPECT_EQ(field[i], '\0') << typed << " at " << i;
        }
    }
}

// A record from a file that no one here wrote: its 20-byte fields have no zero byte.
// The bytes live in heap blocks of exactly their size, so the sanitizers see any over-read.
TEST(UnterminatedFields, AreReadAndShownWithinTheirTwentyBytes) {
    const std::string twenty_a = "AAAAAAAAAAAAAAAAAAAA";
    const std::string twenty_b = "BBBBBBBBBBBBBBBBBBBB";
    auto bytes = std::make_unique<std::uint8_t[]>(kBookSize);
    std::memcpy(bytes.get(), twenty_a.data(), kFieldSize);
    std::memcpy(bytes.get() + kFieldSize, twenty_b.data(), kFieldSize);
    // The count follows the two fields, low byte first, so 3 and 0 read as 3.
    bytes[40] = 3;
    bytes[41] = 0;
    const book record =
        from_bytes(std::span<const std::uint8_t, kBookSize>(bytes.get(), kBookSize));

    EXPECT_EQ(field_text(record.name), twenty_a);
    EXPECT_EQ(field_text(record.author), twenty_b);
    EXPECT_EQ(record.a, 3);

    // Written back unchanged: the whole field is the text.
    const BookBytes written = to_bytes(record);
    // A to_bytes that forced a zero into the last byte of a field would lose the twentieth letter
    // here.
    EXPECT_EQ(0, std::memcmp(written.data(), bytes.get(), kBookSize));

    // A lone field on the heap: reading its text must stop at its last byte.
    auto field_block = std::make_unique<char[]>(kFieldSize);
    std::memcpy(field_block.get(), twenty_a.data(), kFieldSize);
    // The cast gives the heap block the type of an array of kFieldSize chars, so the length is
    // part of the type.
    const auto& field = *reinterpret_cast<const char(*)[kFieldSize]>(field_block.get());
    EXPECT_EQ(field_text(field), twenty_a);
}

}  // namespace
}  // namespace bookshop::testing
