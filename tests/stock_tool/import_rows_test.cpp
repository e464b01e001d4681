// An import's rows checked both ways: plain rows where they lie, every row the general way.
#include "stock_tool/import_rows.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include "records/book.h"
#include "stock_tool/csv_reader.h"

namespace bookshop::stock_tool {
namespace {

// Takes the place of the stock being written. Bytes put into `next` count only once `add_stored`
// copies them into `records`; the same room then serves the following record, and whatever was not
// added is simply overwritten.
struct KeptRecords {
    std::vector<BookBytes> records;
    BookBytes next;

    std::span<std::uint8_t, kBookSize> next_stored() { return next; }
    void add_stored() { records.push_back(next); }
};

struct Outcome {
    std::vector<std::string> complaints;  // "LINE: problem"
    std::vector<BookBytes> records;
    long long good_rows = 0;
    long long plain_rows_taken = 0;
    // Leaves out `plain_rows_taken`, which differs between the two ways by design: 2 against 0
    // must still compare equal.
    bool operator==(const Outcome& other) const {
        return complaints == other.complaints && records == other.records &&
               good_rows == other.good_rows;
    }
};

// Hands the rows on; with `plain_rows` false it leaves every plain row to the general way.
template <class Rows>
struct Offering {
    Rows& rows;
    bool plain_rows;
    long long taken = 0;

    // False means the row was not taken here. With `plain_rows` off, `rows.plain_row` is not even
    // called, so it cannot leave anything behind; a row it refuses itself is not counted either.
    bool plain_row(const PlainCsvRow& row) {
        const bool took = plain_rows && rows.plain_row(row);
        taken += took;
        return took;
    }
    void row(const CsvRow& row) { rows.row(row); }
};

Outcome import_rows(std::string_view input, std::size_t chunk_size, bool plain_rows) {
    Outcome outcome;
    KeptRecords kept;
    ImportRows rows(kept, [&outcome](long long line, const std::string& problem) {
        outcome.complaints.push_back(std::to_string(line) + ": " + problem);
    });
    Offering<decltype(rows)> offering{rows, plain_rows};
    CsvReader reader;
    // `chunk_size` must be above zero, or the loop would never end. `substr` cuts the last chunk
    // short, and empty input goes straight to `finish`.
    for (std::size_t at = 0; at < input.size(); at += chunk_size) {
        reader.feed(input.substr(at, chunk_size), offering);
    }
    // Comes before `rows.end()`, because `finish` is given `offering` and can still hand on a last
    // row.
    reader.finish(offering);
    rows.end();
    outcome.records = kept.records;
    outcome.good_rows = rows.good_rows();
    outcome.plain_rows_taken = offering.taken;
    return outcome;
}

TEST(ImportRowsBothWays, TakesTheCommonRowsWhereTheyLie) {
    const std::string input = "title,author,copies\r\nab,cd,5\r\nKim,Kipling,-32768\r\n";
    // The chunk is larger than the input, so the reader gets it all in one feed.
    const Outcome quick = import_rows(input, 1 << 20, true);
    // Three lines but two rows taken: the header is not counted as a plain row.
    EXPECT_EQ(quick.plain_rows_taken, 2);
    EXPECT_EQ(quick.records, (std::vector<BookBytes>{to_bytes({"ab", "cd", 5}),
                                                     to_bytes({"Kim", "Kipling", -32768})}));
    EXPECT_EQ(quick, import_rows(input, 1 << 20, false));
}

// Rows near the edges of what is good, in random chunks: the same records and the same
// complaints, with the same lines, whichever way the rows are checked.
TEST(ImportRowsBothWays, GiveTheSameRecordsAndComplaintsForAnyInput) {
    // Includes 19 and 20 bytes, the longest that fits and one too many, beside quoted fields,
    // control characters and a character that code page 437 lacks.
    const std::vector<std::string> words = {"ab",
                                            "Dune",
                                            std::string(19, 'x'),
                                            std::string(20, 'x'),
                                            "a b",
                                            "caf\xC3\xA9",
                                            "",
                                            "\"q,uoted\"",
                                            "\"a\"\"b\"",
                                            "t\tab",
                                            "x\x7F",
                                            "\xE2\x82\xAC",
                                            "\"line\nbreak\"",
                                            "A-1"};
    // Both 16-bit limits and the numbers just past them, odd spellings of whole numbers, and one
    // too long for 64 bits.
    const std::vector<std::string> copies = {
        "0",      "5",      "-1",    "32767",  "32768",
        "-32768", "-32769", "00007", "-0",     "+5",
        "abc",    "",       "-",     "123456", "99999999999999999999",
        "\"7\""};
    const std::vector<std::string> headers = {"title,author,copies", "copies,title,author",
                                              "Title,AUTHOR,copies", "title,author",
                                              "title,author,copies,price"};
    // "\r\n" stands twice so that it is picked half the time; "\n\n" puts an empty line after the
    // row.
    const std::vector<std::string> line_ends = {"\n", "\r\n", "\r\n", "\n\n"};
    // The fixed seed repeats the same inputs on each run, so the input number in a failure message
    // can be found again.
    std::mt19937 random(7);
    const auto pick = [&random](const std::vector<std::string>& from) {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
    };
    for (int input_number = 0; input_number < 2000; ++input_number) {
        // Nine inputs in ten get the good header, so that most get as far as having their rows
        // checked.
        std::string input = input_number % 10 == 0 ? pick(headers) : headers[0];
        input += pick(line_ends);
        const int rows = std::uniform_int_distribution(0, 12)(random);
        for (int row = 0; row < rows; ++row) {
            // Three fields match the usual header; two and four give rows with the wrong count.
            const int fields = std::uniform_int_distribution(2, 4)(random);
            for (int field = 0; field < fields; ++field) {
                input += field > 0 ? "," : "";
                // The third field is the copies column under the usual header. Under
                // "copies,title,author" a word lands there instead, which gives bad numbers.
                input += field == 2 ? pick(copies) : pick(words);
            }
            input += pick(line_ends);
        }
        // Chunks this small can split a row, a quoted field, a "\r\n" or a multi-byte character
        // between two feeds.
        const std::size_t chunk = std::uniform_int_distribution<std::size_t>(1, 90)(random);
        EXPECT_EQ(import_rows(input, chunk, true), import_rows(input, chunk, false))
            << "input #" << input_number << " in chunks of " << chunk << ":\n"
            << input;
    }
}

}  // namespace
}  // namespace bookshop::stock_tool
