// bookshop-stock check and repair over stock files the program could not have written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "records/book.h"
#include "tests/stock_tool/stock_command.h"
#include "tests/support/named_row.h"
#include "tests/support/program_run.h"
#include "tests/support/stock_bytes.h"

namespace bookshop::testing {
namespace {

using testing::PrintTo;

// Runs the tool's check and repair commands on stock files written byte by byte, and compares the
// exit status, the output, and the bytes and file names left in the folder. The table's stocks go
// through check, a dry run and a real repair in that order on one file, so each run relies on the
// one before having left the bytes alone. Random stocks then go through repair twice, asking only
// what has to hold for any bytes. Last, repairs that cannot write their new file have to leave the
// old one as it was.
struct HostileCase {
    const char* name;
    Bytes stock;
    // 0 when no fault is found, 1 when there is one. 0 does not mean that repair has nothing to
    // do: stray bytes after a string's zero byte pass check, yet repair sets them to zero.
    int check_status;
    std::string check_out;
    // 0 also after a repair that changed the stock; 1 where a record is left as it is. The dry run
    // has to give the same status.
    int repair_status;
    // The last line has to be the summary, with "book: " in it once: the test cuts the text at the
    // last "book: " to work out what the dry run should say.
    std::string repair_out;
    Bytes repaired;  // the stock after repair
};

// A record is 42 bytes, so two records and 16 more make the 100 of the row with that name, and 41
// is the longest piece that is still not a record.
Bytes with_fragment(Bytes stock, std::size_t size) {
    stock.insert(stock.end(), size, 'f');
    return stock;
}

const Bytes kGood = record_bytes("ab", "cd", 5);
// Fills a 20-byte field to its end, with no room for the zero byte that ends a string.
const std::string k20(20, 'x');

class HostileStock : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileStock, CheckReportsRepairMendsWhatNeedsNoGuessAndDryRunWritesNothing) {
    const HostileCase& row = GetParam();
    ScratchDir dir;
    write_bytes(dir / "book", row.stock);

    const RunResult check = run_stock(dir.path(), {"check"});
    EXPECT_EQ(check.status, row.check_status);
    EXPECT_EQ(check.out, row.check_out);
    EXPECT_EQ(check.err, "");

    const RunResult dry = run_stock(dir.path(), {"repair", "--dry-run"});
    EXPECT_EQ(dry.status, row.repair_status);
    // Has to be read before the real repair, which works on the same file.
    EXPECT_EQ(read_bytes(dir / "book"), row.stock);

    const RunResult repair = run_stock(dir.path(), {"repair"});
    EXPECT_EQ(repair.status, row.repair_status) << repair.err;
    EXPECT_EQ(repair.out, row.repair_out);
    EXPECT_EQ(read_bytes(dir / "book"), row.repaired);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"book"});
    // The dry run said the same changes, then that it wrote nothing.
    const std::size_t last_line = repair.out.rfind("book: ");
    if (row.repaired != row.stock) {
        EXPECT_EQ(dry.out, repair.out.substr(0, last_line) + "book: dry run, nothing written\n");
    } else {
        // Both runs then end in "nothing to repair", also when lines about records left as they
        // are come first.
        EXPECT_EQ(dry.out, repair.out);
    }
}

// The strings with a zero byte inside give their length, since a plain literal would end at that
// byte. In the row with a blank as the title's 20th byte, cutting to 19 bytes removes the blank
// too, so one cut mends both faults and the status is 0. A dropped fragment is no record: the
// summary then counts 0 records changed.
INSTANTIATE_TEST_SUITE_P(
    Stocks, HostileStock,
    ::testing::Values(
        HostileCase{"clean", stock_of({kGood, kGood}), 0, "book: 2 records\n", 0,
                    "book: nothing to repair\n", stock_of({kGood, kGood})},
        HostileCase{"empty", {}, 0, "book: 0 records\n", 0, "book: nothing to repair\n", {}},
        // Buy and Modify store negative copies, and import takes them: a valid record.
        HostileCase{"negative_copies",
                    stock_of({record_bytes("ab", "cd", -1), record_bytes("ef", "gh", -32768)}), 0,
                    "book: 2 records\n", 0, "book: nothing to repair\n",
                    stock_of({record_bytes("ab", "cd", -1), record_bytes("ef", "gh", -32768)})},
        HostileCase{
            "100_bytes", with_fragment(stock_of({kGood, kGood}), 16), 1,
            "book: 2 records\nbook: a trailing fragment of 16 bytes, not a whole record\n", 0,
            "book: trailing fragment of 16 bytes dropped\nbook: repaired, 0 records changed\n",
            stock_of({kGood, kGood})},
        HostileCase{
            "only_a_fragment",
            with_fragment({}, 41),
            1,
            "book: 0 records\nbook: a trailing fragment of 41 bytes, not a whole record\n",
            0,
            "book: trailing fragment of 41 bytes dropped\nbook: repaired, 0 records changed\n",
            {}},
        HostileCase{"fields_without_zero_bytes", stock_of({kGood, raw_record(k20, k20, 2)}), 1,
                    "book: record 2: title has no zero byte; author has no zero byte\n"
                    "book: 2 records\n",
                    0,
                    "book: record 2: title cut to 19 bytes, author cut to 19 bytes\n"
                    "book: repaired, 1 record changed\n",
                    stock_of({kGood, record_bytes(k20, k20, 2)})},
        HostileCase{"a_cut_that_drops_the_only_blank",
                    stock_of({raw_record(k20.substr(0, 19) + " ", "a", 1)}), 1,
                    "book: record 1: title has no zero byte; title has a blank\nbook: 1 record\n",
                    0, "book: record 1: title cut to 19 bytes\nbook: repaired, 1 record changed\n",
                    record_bytes(k20, "a", 1)},
        HostileCase{"stray_bytes_after_the_strings",
                    stock_of({raw_record(std::string("ab\0zz", 5), std::string("cd\0\x01", 4), 5)}),
                    0, "book: 1 record\n", 0,
                    "book: record 1: bytes after the strings set to zero\n"
                    "book: repaired, 1 record changed\n",
                    kGood},
        HostileCase{"what_repair_cannot_mend",
                    stock_of({raw_record("", "cd", 1), raw_record("a b", "c\td", -4), kGood}), 1,
                    "book: record 1: title is empty\n"
                    "book: record 2: title has a blank; author has a control byte\n"
                    "book: 3 records\n",
                    1,
                    "book: record 1: left as it is: title is empty\n"
                    "book: record 2: left as it is: title has a blank; author has a control byte\n"
                    "book: nothing to repair\n",
                    stock_of({raw_record("", "cd", 1), raw_record("a b", "c\td", -4), kGood})}),
    [](const auto& info) { return std::string(info.param.name); });

// Random bytes of random lengths: check and repair never crash (the sanitizers watch), and
// what repair leaves needs no second repair and has no cut record or unended field.
TEST(RandomStock, RepairLeavesAStockThatNeedsNoSecondRepair) {
    // The standard fixes this generator's sequence for a given seed, so a failing round fails
    // again on the next run.
    std::mt19937 random(12345);
    for (int round = 0; round < 12; ++round) {
        ScratchDir dir;
        // 0 to 251 bytes: at most five whole records and a fragment of 41.
        Bytes stock(random() % (kBookSize * 6));
        for (std::uint8_t& byte : stock) {
            // Mostly text and zero bytes, so that some fields end and some do not.
            const unsigned pick = random() % 4;
            byte = static_cast<std::uint8_t>(pick == 0   ? 0
                                             : pick == 1 ? random() % 256
                                                         : 'a' + random() % 26);
        }
        write_bytes(dir / "book", stock);
        const RunResult check = run_stock(dir.path(), {"check"});
        EXPECT_TRUE(check.status == 0 || check.status == 1) << check.err;
        const RunResult repair = run_stock(dir.path(), {"repair"});
        EXPECT_TRUE(repair.status == 0 || repair.status == 1) << repair.err;
        EXPECT_EQ(read_bytes(dir / "book").size() % kBookSize, 0u);
        const RunResult again = run_stock(dir.path(), {"repair"});
        // A record that the first repair could not mend is still there, so a status of 1 has to
        // come back as 1.
        EXPECT_EQ(again.status, repair.status);
        EXPECT_EQ(again.out.substr(again.out.rfind("book: ")), "book: nothing to repair\n");
        const RunResult after = run_stock(dir.path(), {"check"});
        // Check may still end with 1, for a blank in a title for instance, so the status is not
        // looked at, only the two faults that repair can mend without a guess.
        EXPECT_EQ(after.out.find("no zero byte"), std::string::npos);
        EXPECT_EQ(after.out.find("fragment"), std::string::npos);
    }
}

struct RepairFailureCase {
    const char* name;
    const char* file_size_limit;  // empty: the directory is read-only instead
    const char* error;
};

class RepairFailure : public ::testing::TestWithParam<RepairFailureCase> {};

TEST_P(RepairFailure, LeavesTheStockByteForByteAndNoTemporaryFile) {
    ScratchDir dir;
    Bytes stock;
    for (int i = 0; i < 100; ++i) {
        // No title has its zero byte, so repair has to write a new file: 100 records of 42 bytes
        // are 4,200 bytes, past the limit of 2000.
        const Bytes record = raw_record(k20, "au", 1);
        stock.insert(stock.end(), record.begin(), record.end());
    }
    write_bytes(dir / "book", stock);
    RunResult run;
    if (*GetParam().file_size_limit != '\0') {
        run = run_stock(dir.path(), {"repair"}, "", GetParam().file_size_limit);
    } else {
        // The stock itself may be written; only its new file cannot be made beside it.
        ::chmod((dir / "book").c_str(), 0666);
        ::chmod(dir.path().c_str(), 0555);
        // Permission bits do not hold back a privileged user, so a run as root could still make
        // the new file. The folder gets its write permission back afterwards, without which its
        // entries could not be removed.
        run = run_stock_unprivileged(dir.path(), {"repair"});
        ::chmod(dir.path().c_str(), 0700);
    }
    // Tells a repair that failed from one that ended with 1 because it left records as they were.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, std::string(GetParam().error) +
                           "\nbookshop-stock: book: nothing repaired; the stock is as it was\n");
    EXPECT_EQ(read_bytes(dir / "book"), stock);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"book"});
}

INSTANTIATE_TEST_SUITE_P(
    Writes, RepairFailure,
    ::testing::Values(
        RepairFailureCase{"file_size_limit", "2000",
                          "bookshop-stock: book: writing the new stock file: File too large"},
        RepairFailureCase{"read_only_directory", "",
                          "bookshop-stock: book: creating the new stock file: Permission denied"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bookshop::testing
