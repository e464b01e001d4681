// bookshop-stock list and export: the records out as text, and the round trip back in.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/stock_tool/stock_command.h"
#include "tests/support/program_run.h"
#include "tests/support/stock_bytes.h"

namespace bookshop::testing {
namespace {

// A stock from elsewhere: text that needs quoting, code page 437 letters, a control byte,
// stray bytes after a zero byte and a trailing fragment (never a record).
Bytes hostile_stock() {
    // The seven bytes of the second author are Ü and b in code page 437, a zero byte and "junk".
    // The explicit 7 keeps them all, since a string built from the literal alone would end at the
    // zero byte. The b is written \x62 because a plain b after \x9A would be read as a third hex
    // digit. Twenty z's fill the third author's field, leaving no zero byte to end it.
    Bytes stock = stock_of({raw_record("a,b", "say\"so\"", 3),
                            raw_record("caf\x82", std::string("\x9A\x62\0junk", 7), -1),
                            raw_record("esc\x1B[2J", std::string(20, 'z'), 32767)});
    // Ten bytes are fewer than the 42 of a record, so the tests below still expect three records.
    stock.insert(stock.end(), 10, 'q');
    return stock;
}

// The stock goes out as a table, as CSV on standard output and as CSV in a file, and then that
// file is imported over the stock it came from.
TEST(ListAndExport, AStockWrittenByTheProgramShowsItsRecords) {
    ScratchDir dir;
    // Buy "ab" by "cd", 5 copies, and "caf\x82" (café) by "q", -3, at the program's prompts.
    const RunResult bought =
        run_bookshop(dir.path(), kToMenu + "1\nab cd 5\n y\n1\ncaf\x82 q -3\n n\n");
    ASSERT_EQ(bought.status, 0) << bought.err;

    const RunResult list = run_stock(dir.path(), {"list"});
    EXPECT_EQ(list.status, 0);
    // Padding counts letters, not bytes: é is two bytes in UTF-8 but takes one column, so its row
    // lines up with the one above.
    EXPECT_EQ(list.out,
              "record  title                 author                copies\n"
              "     1  ab                    cd                         5\n"
              "     2  caf\xC3\xA9                  q                         -3\n");
    const RunResult csv = run_stock(dir.path(), {"export"});
    EXPECT_EQ(csv.status, 0);
    EXPECT_EQ(csv.out, "title,author,copies\r\nab,cd,5\r\ncaf\xC3\xA9,q,-3\r\n");

    ASSERT_EQ(run_stock(dir.path(), {"export", "--output", "out.csv"}).status, 0);
    EXPECT_EQ(text_of(dir / "out.csv"), csv.out);
    // Taken before the import, so the last check compares whole records byte for byte, not only
    // the text that list and export show.
    const Bytes before = read_bytes(dir / "book");
    const RunResult imported = run_stock(dir.path(), {"import", "--replace", "out.csv"});
    EXPECT_EQ(imported.out, "imported 2 records, replacing 2\n");
    EXPECT_EQ(read_bytes(dir / "book"), before);
}

TEST(ListAndExport, AStockFromElsewhereIsQuotedAndNeverSendsControlBytesToTheTerminal) {
    ScratchDir dir;
    write_bytes(dir / "book", hostile_stock());
    const RunResult list = run_stock(dir.path(), {"list"});
    EXPECT_EQ(list.status, 0);
    // A field ends at its zero byte or at its 20th byte, so "junk" does not show and the z's stop
    // where the field does.
    EXPECT_EQ(list.out,
              "record  title                 author                copies\n"
              "     1  a,b                   say\"so\"                    3\n"
              "     2  caf\xC3\xA9                  \xC3\x9C"
              "b                        -1\n"
              "     3  esc?[2J               zzzzzzzzzzzzzzzzzzzz   32767\n");
    const RunResult csv = run_stock(dir.path(), {"export", "--format", "csv"});
    // Quoting doubles each quote inside the field and then adds one at each end, so say"so" ends
    // in three quotes. The literal is split after \x9C to keep the b out of the hex escape.
    EXPECT_EQ(csv.out,
              "title,author,copies\r\n"
              "\"a,b\",\"say\"\"so\"\"\",3\r\n"
              "caf\xC3\xA9,\xC3\x9C"
              "b,-1\r\n"
              "esc\x1B[2J,zzzzzzzzzzzzzzzzzzzz,32767\r\n");
    const RunResult json = run_stock(dir.path(), {"export", "--format", "json"});
    EXPECT_EQ(json.status, 0);
    // Parsed values compare equal whatever their spacing or key order, so the check on the raw
    // text that follows is what pins the layout.
    EXPECT_EQ(nlohmann::json::parse(json.out),
              nlohmann::json::parse(R"([{"title": "a,b", "author": "say\"so\"", "copies": 3},
                                        {"title": "café", "author": "Üb", "copies": -1},
                                        {"title": "esc\u001b[2J", "author": "zzzzzzzzzzzzzzzzzzzz",
                                         "copies": 32767}])"));
    // One record a line, its keys in the CSV's order.
    EXPECT_EQ(json.out.rfind("[\n  {\"title\":\"a,b\",\"author\":", 0), 0u) << json.out;
}

TEST(ListAndExport, AnEmptyStockGivesTheHeadersOnly) {
    ScratchDir dir;
    // A file of no bytes is a stock with no records and is exported normally, unlike an absent
    // file, which ends with status 2.
    write_bytes(dir / "book", {});
    EXPECT_EQ(run_stock(dir.path(), {"export"}).out, "title,author,copies\r\n");
    EXPECT_EQ(run_stock(dir.path(), {"export", "-f", "json"}).out, "[]\n");
    EXPECT_EQ(run_stock(dir.path(), {"list"}).out,
              "record  title                 author                copies\n");
}

// Every code page 437 byte a title can hold survives export and import unchanged.
TEST(RoundTrip, ExportThenImportReplaceGivesBackTheSameRecords) {
    ScratchDir dir;
    std::vector<Bytes> records;
    std::string word;
    // Blanks and control bytes lie below 0x21 and stay out. The counter is an int because a
    // one-byte type could never pass 0xFF to end the loop.
    for (int byte = 0x21; byte <= 0xFF; ++byte) {
        if (byte == 0x7F) {
            continue;
        }
        word += static_cast<char>(byte);
        // Nineteen bytes leave room for the zero byte in a 20-byte field. The 222 bytes make 11
        // full words and one of 13, which the test for 0xFF saves from being dropped.
        if (word.size() == 19 || byte == 0xFF) {
            records.push_back(
                record_bytes(word, word.substr(0, 3), static_cast<std::int16_t>(-byte)));
            word.clear();
        }
    }
    // The lowest count a 16-bit number holds.
    records.push_back(record_bytes("x", "y", -32768));
    write_bytes(dir / "book", stock_of(records));
    // The CSV import leaves the stock as it was, so the JSON export reads the same records. JSON
    // must come last, because the count after the loop parses what is left in "out".
    for (const char* format : {"csv", "json"}) {
        ASSERT_EQ(run_stock(dir.path(), {"export", "-f", format, "-o", "out"}).status, 0);
        if (std::string(format) == "csv") {
            const RunResult run = run_stock(dir.path(), {"import", "--replace", "out"});
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(read_bytes(dir / "book"), stock_of(records));
        }
    }
    EXPECT_EQ(nlohmann::json::parse(text_of(dir / "out")).size(), records.size());
}

TEST(ListAndExport, AStockThatCannotBeReadIsOneLineAndStatusTwo) {
    ScratchDir dir;
    std::filesystem::create_directory(dir / "folder");
    for (const std::string command : {"list", "export", "check", "repair"}) {
        for (const auto& [file, reason] : std::vector<std::pair<std::string, std::string>>{
                 {"absent", "No such file or directory"}, {"folder", "Is a directory"}}) {
            const RunResult run = run_stock(dir.path(), {"--file", file, command});
            EXPECT_EQ(run.status, 2) << command << " " << file;
            EXPECT_EQ(run.err, "bookshop-stock: " + file + ": " + reason + "\n") << command;
            // Export prints no header line either when the stock cannot be read.
            EXPECT_EQ(run.out, "") << command;
        }
    }
}

TEST(ExportOutput, AFailedWriteLeavesNoFileUnderItsName) {
    ScratchDir dir;
    // The CSV would be 21 bytes of header and 200 lines of 16, 3221 in all, too much for the limit
    // of 1000 given to the run below.
    std::vector<Bytes> records(200, record_bytes("title", "author", 1));
    write_bytes(dir / "book", stock_of(records));
    write_bytes(dir / "out.csv", {'o', 'l', 'd'});
    const RunResult run = run_stock(dir.path(), {"export", "-o", "out.csv"}, "", "1000");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "bookshop-stock: out.csv: File too large\n");
    // The old file keeps its content and no partly written file stays beside it.
    EXPECT_EQ(text_of(dir / "out.csv"), "old");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"book", "out.csv"}));

    // /dev/full is a device, not a folder, so no file can be made under it.
    const RunResult full = run_stock(dir.path(), {"export", "-o", "/dev/full/x"});
    EXPECT_EQ(full.status, 2);
}

}  // namespace
}  // namespace bookshop::testing
