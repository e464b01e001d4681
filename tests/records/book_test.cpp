// The book record: its 42 stored bytes, its fields read from untrusted files, getdata and show.
#include "records/book.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/console_fixture.h"
#include "tests/support/program_run.h"
#include "tests/support/trace_reading.h"

namespace bookshop::testing {
namespace {

std::vector<std::uint8_t> field_bytes(std::string_view text) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.resize(kFieldSize, 0);
    return bytes;
}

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
        std::memset(field, 'Z', sizeof field);
        set_field(field, typed);
        EXPECT_EQ(field_text(field), kept) << typed;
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
    bytes[40] = 3;
    bytes[41] = 0;
    const book record =
        from_bytes(std::span<const std::uint8_t, kBookSize>(bytes.get(), kBookSize));

    EXPECT_EQ(field_text(record.name), twenty_a);
    EXPECT_EQ(field_text(record.author), twenty_b);
    EXPECT_EQ(record.a, 3);

    // Written back unchanged: the whole field is the text.
    const BookBytes written = to_bytes(record);
    EXPECT_EQ(0, std::memcmp(written.data(), bytes.get(), kBookSize));

    // A lone field on the heap: reading its text must stop at its last byte.
    auto field_block = std::make_unique<char[]>(kFieldSize);
    std::memcpy(field_block.get(), twenty_a.data(), kFieldSize);
    const auto& field = *reinterpret_cast<const char(*)[kFieldSize]>(field_block.get());
    EXPECT_EQ(field_text(field), twenty_a);
}

// The record dialogs over a scripted console; what they print is read back from the trace.
class BookDialog : public ConsoleFixture {
  protected:
    std::string printed() const {
        const TraceLines lines = trace_lines();
        return printed_text(lines, 0, lines.size());
    }
};

TEST_F(BookDialog, ShowRunsRecordsTogetherWithNoLineFeedAfterTheCopies) {
    book first;
    set_field(first.name, "ab");
    set_field(first.author, "cd");
    first.a = 5;
    book second;
    set_field(second.name, "ef");
    set_field(second.author, "gh");
    second.a = -1;
    first.show(console);
    second.show(console);
    EXPECT_EQ(printed(),
              "BOOK      :ab\nAUTHOR  :cd\nCOPIES  :5BOOK      :ef\nAUTHOR  :gh\nCOPIES  :-1");
    EXPECT_EQ(row_text(1, 1, 16), "BOOK      :ab...");
    EXPECT_EQ(row_text(3, 1, 28), "COPIES  :5BOOK      :ef.....");
    EXPECT_EQ(row_text(5, 1, 12), "COPIES  :-1.");
}

TEST_F(BookDialog, GetdataPrintsItsPromptsInOrder) {
    display.add_keys("ab cd 5\r");
    book record;
    record.getdata(console, keyboard);
    const TraceLines lines = trace_lines();
    const TraceLines expected = {
        R"(print "\n\"        \"ENTER DETAILS ABOUT BOOK U WANT TO PURCHASE\" :\"")",
        R"(print "\n\n\n\t\tEnter Name Of Book  :\t")",
        R"(readline formatted "ab cd 5")",
        R"(print "\n\t\tEnter Name Of Author    :\t")",
        "fflush",
        R"(print "\n\t\tEnter No. Of Copies  :\t")",
    };
    EXPECT_EQ(lines, expected);
}

struct DialogCase {
    std::string keys;
    std::string name;
    std::string author;
    std::int16_t copies;
    int copies_prompts;
};

TEST_F(BookDialog, GetdataReadsWordsAndAsksAgainForCopiesThatAreNoNumber) {
    const std::vector<DialogCase> cases = {
        {"ab cd 5\r", "ab", "cd", 5, 1},
        {"ab\rcd\r5\r", "ab", "cd", 5, 1},
        {"  ab \r\r cd  \r  -1\r", "ab", "cd", -1, 1},
        {"ab cd abc\r7\r", "ab", "cd", 7, 2},
        {"ab cd 70000\r-32768\r", "ab", "cd", -32768, 2},
        {"ab cd -32769\rx\r32767\r", "ab", "cd", 32767, 3},
        {"abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 3\r", "abcdefghijklmnopqrs",
         "ABCDEFGHIJKLMNOPQRS", 3, 1},
    };
    for (const DialogCase& each : cases) {
        SCOPED_TRACE(each.keys);
        ScriptedDisplay keys(each.keys);
        Keyboard case_keyboard{text, keys, presenter, trace};
        const std::size_t lines_before = trace_lines().size();
        book record;
        record.a = 99;
        record.getdata(console, case_keyboard);
        EXPECT_EQ(field_text(record.name), each.name);
        EXPECT_EQ(field_text(record.author), each.author);
        EXPECT_EQ(record.a, each.copies);
        EXPECT_EQ(keys.keys_left(), 0u);
        const TraceLines lines = trace_lines();
        EXPECT_EQ(count_of(slice(lines, lines_before, lines.size()),
                           R"(print "\n\t\tEnter No. Of Copies  :\t")"),
                  static_cast<std::size_t>(each.copies_prompts));
    }
}

}  // namespace
}  // namespace bookshop::testing
