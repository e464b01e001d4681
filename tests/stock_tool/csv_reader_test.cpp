// CSV reading: quoting, line ends, the byte-order mark, line numbers and malformed rows.
#include "stock_tool/csv_reader.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/named_row.h"

namespace bookshop::stock_tool {
namespace {

using bookshop::testing::PrintTo;

// One row in a form that both ways of reading can be reduced to and compared. The fields are owned
// strings, so a row can outlive the call that handed it over. Equality takes in the problem too: a
// row with the right fields and line still fails if it reports a problem the case does not expect.
struct ReadRow {
    std::vector<std::string> fields;
    long long line;
    // Empty for a well-formed row, so the expected rows below can leave it out.
    std::string problem = "";
    bool operator==(const ReadRow&) const = default;
};

// Puts each field in quotes, so that an empty field or a comma inside one shows in a failure
// message.
void PrintTo(const ReadRow& row, std::ostream* out) {
    *out << "line " << row.line << " [";
    for (const std::string& field : row.fields) {
        *out << '"' << field << "\" ";
    }
    *out << "] " << row.problem;
}

// Takes the rows as a reader hands them over; with `plain_rows` false it leaves every plain
// row, so that all of them are read the general way.
struct RowTaker {
    bool plain_rows = true;
    std::vector<ReadRow> rows;
    long long plain_rows_taken = 0;

    bool plain_row(const PlainCsvRow& row) {
        // Refuses before anything is recorded: the reader then hands the same row to row(), and
        // recording it here as well would list it twice.
        if (!plain_rows) {
            return false;
        }
        ++plain_rows_taken;
        // Only the first field_count entries belong to the row. The problem keeps its empty
        // default, as a plain row carries none.
        rows.push_back({{row.fields.begin(), row.fields.begin() + row.field_count}, row.line});
        return true;
    }
    void row(const CsvRow& row) {
        // Holds only while a row has no more fields than the reader keeps; the limits test goes
        // past that and so has a taker of its own.
        EXPECT_EQ(row.field_count, row.fields.size());
        rows.push_back({row.fields, row.line, row.problem});
    }
};

// Feeds the input piece by piece to a fresh reader. `chunk_size` must be above zero, or the loop
// would never advance. Empty input skips feed altogether and reaches only finish.
RowTaker read_all(std::string_view input, std::size_t chunk_size, bool plain_rows) {
    RowTaker taker;
    taker.plain_rows = plain_rows;
    CsvReader reader;
    for (std::size_t at = 0; at < input.size(); at += chunk_size) {
        // substr shortens the last piece by itself: the 8 bytes of "a,b\r\nc,d" in chunks of 7 go
        // in as 7 and then 1.
        reader.feed(input.substr(at, chunk_size), taker);
    }
    // Needed for a last row with no line end, such as "c,d" above, and for a quoted field still
    // open when the input ends.
    reader.finish(taker);
    return taker;
}

// Reads the input both ways and expects them to agree, then returns the general rows. A caller
// that compares the result with its expected rows thereby checks both readings.
std::vector<ReadRow> read_all(std::string_view input, std::size_t chunk_size) {
    const RowTaker general = read_all(input, chunk_size, false);
    const RowTaker both = read_all(input, chunk_size, true);
    EXPECT_EQ(both.rows, general.rows) << "plain rows taken, chunks of " << chunk_size;
    return general.rows;
}

struct CsvCase {
    const char* name;
    std::string input;
    std::vector<ReadRow> rows;
};

class CsvReading : public ::testing::TestWithParam<CsvCase> {};

// Plain runs are scanned several bytes a step where a chunk holds enough of them, a byte at
// a time where it does not.
constexpr std::size_t kChunkSizes[] = {std::size_t{1} << 20, 13, 7, 1};

// Whole, in chunks of 13 and 7 bytes and a byte at a time: a row may straddle any read. Every
// row is read the general way, and then again with plain rows taken as they are offered.
TEST_P(CsvReading, GivesTheRowsWithTheLinesTheyStartOnInChunksOfAnySize) {
    for (const std::size_t chunk : kChunkSizes) {
        EXPECT_EQ(read_all(GetParam().input, chunk), GetParam().rows) << "chunks of " << chunk;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CsvReading,
    ::testing::Values(
        CsvCase{"plain_lf",
                "title,author,copies\nab,cd,5\n",
                {{{"title", "author", "copies"}, 1}, {{"ab", "cd", "5"}, 2}}},
        CsvCase{"crlf_and_no_final_line_end", "a,b\r\nc,d", {{{"a", "b"}, 1}, {{"c", "d"}, 2}}},
        CsvCase{"byte_order_mark", "\xEF\xBB\xBFtitle,x\r\n", {{{"title", "x"}, 1}}},
        CsvCase{"a_partial_mark_is_text", "\xEF\xBBx\n", {{{"\xEF\xBBx"}, 1}}},
        CsvCase{"a_mark_later_is_text", "a\n\xEF\xBB\xBF\n", {{{"a"}, 1}, {{"\xEF\xBB\xBF"}, 2}}},
        CsvCase{"quoted_comma_and_doubled_quote",
                "\"x,y\",\"say \"\"hi\"\"\"\n",
                {{{"x,y", "say \"hi\""}, 1}}},
        CsvCase{"line_breaks_in_quotes_count_lines",
                "\"a\r\nb\",\"c\nd\"\ne,f\n",
                {{{"a\r\nb", "c\nd"}, 1}, {{"e", "f"}, 4}}},
        CsvCase{"empty_fields", ",,\n\"\",x,\n", {{{"", "", ""}, 1}, {{"", "x", ""}, 2}}},
        CsvCase{"empty_lines_are_skipped", "\n\r\na\n\n\nb\r\n\r\n", {{{"a"}, 3}, {{"b"}, 6}}},
        CsvCase{"a_lone_cr_is_text", "a\rb,c\n", {{{"a\rb", "c"}, 1}}},
        CsvCase{"quote_inside_unquoted_field",
                "ab\"c,d\nok\n",
                {{{"ab\"c", "d"}, 1, "a quote inside a field that is not quoted"}, {{"ok"}, 2}}},
        CsvCase{"text_after_closing_quote",
                "\"ab\"c,d\n",
                {{{"abc", "d"}, 1, "text after the closing quote of a field"}}},
        CsvCase{"unclosed_quote_runs_to_the_end",
                "a\n\"b,c\nd\n",
                {{{"a"}, 1}, {{"b,c\nd\n"}, 2, "a quoted field is not closed"}}},
        CsvCase{"empty_input", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every separator at every place in a step of the scan, after text of every kind.
TEST(CsvReadingLongFields, EndsEachFieldAtItsSeparatorWhereverItFalls) {
    std::string input;
    std::vector<ReadRow> expected;
    long long line = 1;
    // Each pass makes the text one byte longer, which moves every separator after it along.
    for (std::size_t length = 1; length <= 17; ++length) {
        const std::string plain(length, 'x');
        const std::string accented = std::string(length, 'y') + "\xC3\xA9";
        // The three quotes at the end are a doubled quote, which is text, and then the closing
        // one.
        input += plain + "," + accented + ",\"" + plain + "\r\n" + accented + "\"\"\"\r\n";
        expected.push_back({{plain, accented, plain + "\r\n" + accented + "\""}, line});
        line += 2;
        input += accented + "\n" + plain + "\rz\r\n";
        expected.push_back({{accented}, line++});
        expected.push_back({{plain + "\rz"}, line++});
    }
    for (const std::size_t chunk : kChunkSizes) {
        EXPECT_EQ(read_all(input, chunk), expected) << "chunks of " << chunk;
    }
}

TEST(CsvReadingLimits, KeepsBoundedFieldsAndCountsEveryField) {
    const std::string long_field(10 * CsvReader::kLongestFieldKept, 'x');
    const std::string many_fields(3 * CsvReader::kMostFieldsKept, ',');
    // Keeps each CsvRow whole, because ReadRow has no field_count to compare, and declines plain
    // rows so that all arrive through row().
    struct {
        std::vector<CsvRow> rows;
        bool plain_row(const PlainCsvRow&) { return false; }
        void row(const CsvRow& row) { rows.push_back(row); }
    } taker;
    CsvReader reader;
    reader.feed(long_field + "\n" + many_fields + "\n", taker);
    reader.finish(taker);
    // Stops here on a wrong count, since the lines below index both rows.
    ASSERT_EQ(taker.rows.size(), 2u);
    EXPECT_EQ(taker.rows[0].fields.at(0).size(), CsvReader::kLongestFieldKept);
    EXPECT_EQ(taker.rows[1].fields.size(), CsvReader::kMostFieldsKept);
    // A line of n commas has n + 1 fields; the count goes on after the reader stops keeping them.
    EXPECT_EQ(taker.rows[1].field_count, 3 * CsvReader::kMostFieldsKept + 1);
}

struct PlainCase {
    const char* name;
    std::string line;
    bool plain;  // offered as a plain row
};

class PlainRows : public ::testing::TestWithParam<PlainCase> {};

// A row is offered as a plain one only when nothing in it needs the general reading.
TEST_P(PlainRows, AreOfferedOnlyWhenNothingInThemNeedsTheGeneralReading) {
    // The rows before and after are plain themselves, so the count is 3 when the tested line is
    // taken as plain and 2 when it is not. The line must bring its own line end, or it would merge
    // with the last row.
    const std::string input = "title,author,copies\n" + GetParam().line + "end,row,1\n";
    for (const std::size_t chunk : kChunkSizes) {
        const RowTaker taker = read_all(input, chunk, true);
        // The count is checked only where the whole input comes in one chunk; for smaller chunks
        // only the rows have to agree.
        if (chunk == kChunkSizes[0]) {
            EXPECT_EQ(taker.plain_rows_taken, GetParam().plain ? 3 : 2);
        }
        EXPECT_EQ(taker.rows, read_all(input, chunk, false).rows) << "chunks of " << chunk;
    }
}

// The control_byte case gives its length, 9, because the text would otherwise end at the zero
// byte. The delete_byte literal is split because the "d" after \x7F would be read as another hex
// digit.
INSTANTIATE_TEST_SUITE_P(
    Lines, PlainRows,
    ::testing::Values(
        PlainCase{"lf", "ab,cd,5\n", true}, PlainCase{"crlf", "ab,cd,-5\r\n", true},
        PlainCase{"empty_fields", ",,\n", true},
        PlainCase{"every_printable_byte", "!#$%&'()*+-./09:;<=>?@AZ[\\]^_`az{|}~\n", true},
        PlainCase{"four_fields", "a,b,c,d\n", true}, PlainCase{"five_fields", "a,b,c,d,e\n", false},
        PlainCase{"quoted", "\"ab\",cd,5\n", false},
        PlainCase{"quote_inside", "a\"b,cd,5\n", false}, PlainCase{"blank", "a b,cd,5\n", false},
        PlainCase{"tab", "ab,c\td,5\n", false},
        PlainCase{"control_byte", std::string("ab,c\0d,5\n", 9), false},
        PlainCase{"delete_byte",
                  "ab,c\x7F"
                  "d,5\n",
                  false},
        PlainCase{"utf8", "caf\xC3\xA9,cd,5\n", false},
        PlainCase{"cr_inside", "ab,c\rd,5\n", false},
        PlainCase{"cr_before_the_field_end", "ab,cd\r,5\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Random bytes, mostly the ones CSV gives a meaning to, in random chunks: the plain rows
// taken give the same rows as the general reading, wherever the chunks split them.
TEST(CsvReadingBothWays, GivesTheSameRowsForAnyInput) {
    // The comma and "\n" are listed twice to be drawn twice as often. The zero byte is built by
    // count, as "\0" would convert to an empty string.
    const std::string alphabet[] = {"a",
                                    "Z",
                                    "5",
                                    "-",
                                    ",",
                                    ",",
                                    "\"",
                                    "\r",
                                    "\n",
                                    "\n",
                                    "\r\n",
                                    " ",
                                    "\t",
                                    std::string(1, '\0'),
                                    "\x7F",
                                    "\xC3\xA9",
                                    "\xEF\xBB\xBF",
                                    "\xEF",
                                    "\"\""};
    // A fixed seed repeats the same inputs on each run with the same standard library, so the
    // input number in a failure can be found again.
    std::mt19937 random(2024);
    for (int input_number = 0; input_number < 3000; ++input_number) {
        std::string input;
        const int pieces = std::uniform_int_distribution(0, 60)(random);
        for (int piece = 0; piece < pieces; ++piece) {
            // Both bounds of the distribution are inclusive, hence the size less one.
            input += alphabet[std::uniform_int_distribution<std::size_t>(
                0, std::size(alphabet) - 1)(random)];
        }
        // Starts at 1 because read_all would never end with chunks of zero.
        const std::size_t chunk = std::uniform_int_distribution<std::size_t>(1, 70)(random);
        EXPECT_EQ(read_all(input, chunk, true).rows, read_all(input, chunk, false).rows)
            << "input #" << input_number << " in chunks of " << chunk;
    }
}

}  // namespace
}  // namespace bookshop::stock_tool
