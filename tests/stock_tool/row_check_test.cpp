// Header and row checks: every way a row can fail to be a record the program could type.
#include "stock_tool/row_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "records/book.h"
#include "stock_tool/csv_reader.h"
#include "tests/support/named_row.h"

namespace bookshop::stock_tool {
namespace {

using bookshop::testing::PrintTo;

CsvRow row_of(std::vector<std::string> fields) {
    CsvRow row;
    row.field_count = fields.size();
    row.fields = std::move(fields);
    row.line = 2;
    return row;
}

// `problem` is both the expected text and the switch: the columns are compared only where it is
// empty, so the refused rows leave `columns` at its default.
struct HeaderCase {
    const char* name;
    std::vector<std::string> fields;
    std::string problem;  // empty: accepted
    // Where each column stands, counted from 0 in the order title, author, copies: "Copies",
    // "TITLE", "author" gives {1, 2, 0}.
    CsvColumns columns = {};
};

class HeaderReading : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderReading, FindsTheThreeColumnsOrSaysWhatIsWrong) {
    CsvColumns columns;
    EXPECT_EQ(read_header(row_of(GetParam().fields), columns), GetParam().problem);
    if (GetParam().problem.empty()) {
        EXPECT_EQ(columns.title, GetParam().columns.title);
        EXPECT_EQ(columns.author, GetParam().columns.author);
        EXPECT_EQ(columns.copies, GetParam().columns.copies);
    }
}

// "named_twice" has the right number of columns, so a count alone would pass it; both faults must
// be told, joined by "; ".
INSTANTIATE_TEST_SUITE_P(
    Headers, HeaderReading,
    ::testing::Values(
        HeaderCase{"in_order", {"title", "author", "copies"}, "", {0, 1, 2}},
        HeaderCase{"another_order_and_case", {"Copies", "TITLE", "author"}, "", {1, 2, 0}},
        HeaderCase{"missing_column", {"title", "author"}, "no column \"copies\""},
        HeaderCase{"extra_column",
                   {"title", "author", "copies", "price"},
                   "unknown column \"price\" (the columns are title, author, copies)"},
        HeaderCase{"named_twice",
                   {"title", "title", "copies"},
                   "column \"title\" is named twice; no column \"author\""}),
    [](const auto& info) { return std::string(info.param.name); });

// `fields` is UTF-8 as in the CSV and the expected texts are the converted bytes: "caf\xC3\xA9"
// goes in as five bytes and is stored as the four of "caf\x82".
struct RowCase {
    const char* name;
    std::vector<std::string> fields;  // title, author, copies
    std::string problem;              // empty: accepted as `title`, `author`, `copies`
    std::string title = "";           // in code page 437
    std::string author = "";
    std::int16_t copies = 0;
};

class RowChecking : public ::testing::TestWithParam<RowCase> {};

// The row as the reader offers it when it is a plain one (every byte printable ASCII but a
// blank, a comma and a quote), as views of `fields`.
std::optional<PlainCsvRow> plain_of(const std::vector<std::string>& fields) {
    // The result points into `fields`, so the caller's vector must outlive it; a temporary would
    // leave the views dangling.
    PlainCsvRow plain;
    for (const std::string& field : fields) {
        const bool plain_bytes = std::all_of(field.begin(), field.end(), [](char byte) {
            // A byte of 0x80 or above fails whether char is signed (it is negative, so not above a
            // blank) or unsigned (it is not below 0x7F). An empty field passes, so refusing it is
            // left to take_plain_row.
            return byte > ' ' && byte < 0x7F && byte != ',' && byte != '"';
        });
        // The count is tested before the store below, which would otherwise write past the array
        // for a row of more than kMostFields fields.
        if (!plain_bytes || plain.field_count == PlainCsvRow::kMostFields) {
            return std::nullopt;
        }
        plain.fields[plain.field_count++] = field;
    }
    return plain;
}

// Every row the general way; a plain one also by the quick look, which takes only good rows
// and then stores what the general way gives.
TEST_P(RowChecking, GivesTheRecordOrEveryProblem) {
    const RowCase& row = GetParam();
    book record;
    // An earlier title is put in first, so that one left in place by check_row shows up as a wrong
    // title.
    set_field(record.name, "old");
    EXPECT_EQ(check_row(row_of(row.fields), {0, 1, 2}, record), row.problem);
    if (row.problem.empty()) {
        EXPECT_EQ(field_text(record.name), row.title);
        EXPECT_EQ(field_text(record.author), row.author);
        EXPECT_EQ(record.a, row.copies);
        // A title of the greatest length must still leave the last byte of its field zero.
        EXPECT_EQ(to_bytes(record)[kFieldSize - 1], 0);
    }
    BookBytes stored;
    // Filled with a byte other than zero, so that a part take_plain_row leaves unwritten, padding
    // included, differs from the record's bytes.
    stored.fill(0xEE);
    // A refusal by the quick look is no failure here, so a quick look that took nothing would
    // pass; TakesTheCommonGoodRow below is what demands that it takes a row.
    if (const std::optional<PlainCsvRow> plain = plain_of(row.fields);
        plain && take_plain_row(*plain, {0, 1, 2}, stored)) {
        EXPECT_EQ(row.problem, "");
        EXPECT_EQ(stored, to_bytes(record));
    }
}

// The common good rows are taken by the quick look, in any order of the columns.
TEST(PlainRowChecking, TakesTheCommonGoodRow) {
    // The title is at the 19-byte limit and the copies are negative. With the columns {1, 2, 0}
    // the title is read from the second field, the author from the third and the copies from the
    // first.
    const std::vector<std::string> fields = {"-12", std::string(19, 'T'), "Au"};
    const std::optional<PlainCsvRow> plain = plain_of(fields);
    ASSERT_TRUE(plain);
    BookBytes stored;
    ASSERT_TRUE(take_plain_row(*plain, {1, 2, 0}, stored));
    book record;
    set_field(record.name, std::string(19, 'T'));
    set_field(record.author, "Au");
    record.a = -12;
    EXPECT_EQ(stored, to_bytes(record));
}

// Nineteen times the two bytes of an e acute is 38 bytes of UTF-8 but 19 in code page 437, which
// shows that the limit counts converted bytes.
std::string repeat(std::string_view text, int times) {
    std::string repeated;
    for (int i = 0; i < times; ++i) {
        repeated += text;
    }
    return repeated;
}

// The longest title that fits and the shortest that does not.
const std::string k19(19, 't');
const std::string k20(20, 't');

// Limits are tried from both sides: 32767 and -32768 are taken, 32768 and -32769 refused. The
// twenty nines exceed even a 64-bit integer and must still be called out of range, not wrap into
// it. Leading zeros do not count against a number. Problems come in the order title, author,
// copies, while a wrong number of fields is told alone.
INSTANTIATE_TEST_SUITE_P(
    Rows, RowChecking,
    ::testing::Values(
        RowCase{"plain", {"ab", "cd", "5"}, "", "ab", "cd", 5},
        RowCase{"title_of_19_bytes", {k19, "cd", "1"}, "", k19, "cd", 1},
        RowCase{"title_of_20_bytes",
                {k20, "cd", "1"},
                "title is 20 bytes in code page 437 (at most 19)"},
        RowCase{"e_acute_is_one_byte", {"caf\xC3\xA9", "\xC3\xA9", "1"}, "", "caf\x82", "\x82", 1},
        RowCase{
            "19_e_acutes_fit", {repeat("\xC3\xA9", 19), "a", "1"}, "", repeat("\x82", 19), "a", 1},
        RowCase{"20_e_acutes_do_not",
                {repeat("\xC3\xA9", 20), "a", "1"},
                "title is 20 bytes in code page 437 (at most 19)"},
        RowCase{"euro_is_not_in_the_code_page",
                {"5\xE2\x82\xAC", "cd", "1"},
                "title has \"\xE2\x82\xAC\", which code page 437 does not have"},
        RowCase{"blank", {"a b", "cd", "1"}, "title has a blank (the program reads single words)"},
        RowCase{"tab_and_line_end",
                {"ab", "c\td\n", "1"},
                "author has a tab, line end or control character"},
        RowCase{"empty_title", {"", "cd", "1"}, "title is empty"},
        RowCase{"invalid_utf8", {"\xC3", "cd", "1"}, "title is not valid UTF-8"},
        RowCase{"overlong_utf8", {"\xC0\xAF", "cd", "1"}, "title is not valid UTF-8"},
        RowCase{"far_too_long",
                {std::string(200, 'x'), "cd", "1"},
                "title is longer than 19 bytes in code page 437"},
        RowCase{"copies_32767", {"ab", "cd", "32767"}, "", "ab", "cd", 32767},
        RowCase{"copies_minus_32768", {"ab", "cd", "-32768"}, "", "ab", "cd", -32768},
        RowCase{"copies_with_leading_zeros", {"ab", "cd", "000007"}, "", "ab", "cd", 7},
        RowCase{"copies_32768", {"ab", "cd", "32768"}, "copies 32768 is outside -32768 to 32767"},
        RowCase{"copies_minus_32769",
                {"ab", "cd", "-32769"},
                "copies -32769 is outside -32768 to 32767"},
        RowCase{"copies_huge",
                {"ab", "cd", "99999999999999999999"},
                "copies 99999999999999999999 is outside -32768 to 32767"},
        RowCase{"copies_abc", {"ab", "cd", "abc"}, "copies is not a whole number"},
        RowCase{"copies_with_blank", {"ab", "cd", " 5"}, "copies is not a whole number"},
        RowCase{"copies_minus_alone", {"ab", "cd", "-"}, "copies is not a whole number"},
        RowCase{"copies_empty", {"ab", "cd", ""}, "copies is empty"},
        RowCase{"every_problem_at_once",
                {"a b", "", "x"},
                "title has a blank (the program reads single words); author is empty; copies is "
                "not a whole number"},
        RowCase{"too_many_fields", {"ab", "cd", "5", "x"}, "4 fields where the header has 3"},
        RowCase{"too_few_fields", {"ab"}, "1 field where the header has 3"}),
    [](const auto& info) { return std::string(info.param.name); });

// The fields by themselves would pass, as in the "plain" case, so the reader's problem must be
// enough to refuse the row and is given back unchanged.
TEST(RowChecking, AMalformedRowGivesItsCsvProblem) {
    CsvRow row = row_of({"ab", "cd", "5"});
    row.problem = "a quoted field is not closed";
    book record;
    EXPECT_EQ(check_row(row, {0, 1, 2}, record), "a quoted field is not closed");
}

}  // namespace
}  // namespace bookshop::stock_tool
