// CSV reading: quoting, line ends, the byte-order mark, line numbers and malformed rows.
#include "stock_tool/csv_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/named_row.h"

namespace bookshop::stock_tool {
namespace {

using bookshop::testing::PrintTo;

struct ReadRow {
    std::vector<std::string> fields;
    long long line;
    std::string problem = "";
    bool operator==(const ReadRow&) const = default;
};

void PrintTo(const ReadRow& row, std::ostream* out) {
    *out << "line " << row.line << " [";
    for (const std::string& field : row.fields) {
        *out << '"' << field << "\" ";
    }
    *out << "] " << row.problem;
}

std::vector<ReadRow> read_all(const std::string& input, std::size_t chunk_size) {
    std::vector<ReadRow> rows;
    CsvReader reader([&rows](const CsvRow& row) {
        EXPECT_EQ(row.field_count, row.fields.size());
        rows.push_back({row.fields, row.line, row.problem});
    });
    for (std::size_t at = 0; at < input.size(); at += chunk_size) {
        reader.feed(std::string_view(input).substr(at, chunk_size));
    }
    reader.finish();
    return rows;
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

// Whole, in chunks of 13 and 7 bytes and a byte at a time: a row may straddle any read.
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
    for (std::size_t length = 1; length <= 17; ++length) {
        const std::string plain(length, 'x');
        const std::string accented = std::string(length, 'y') + "\xC3\xA9";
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
    std::string many_fields(3 * CsvReader::kMostFieldsKept, ',');
    std::vector<CsvRow> rows;
    CsvReader reader([&rows](const CsvRow& row) { rows.push_back(row); });
    reader.feed(long_field + "\n" + many_fields + "\n");
    reader.finish();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].fields.at(0).size(), CsvReader::kLongestFieldKept);
    EXPECT_EQ(rows[1].fields.size(), CsvReader::kMostFieldsKept);
    EXPECT_EQ(rows[1].field_count, 3 * CsvReader::kMostFieldsKept + 1);
}

}  // namespace
}  // namespace bookshop::stock_tool
