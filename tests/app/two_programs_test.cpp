// Two programs on one stock, as two tills on a shared drive: each is fed its keys in
// stages, so the interleaving is exact, but for the runs that time a key or a kill into the
// other's rewrite. Nothing either stored is ever lost, every deletion either made holds, and
// no blank or shifted record appears.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "records/book.h"
#include "tests/support/program_run.h"
#include "tests/support/running_program.h"
#include "tests/support/stock_bytes.h"
#include "tests/support/trace_reading.h"

namespace bookshop::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// The tests wait for these texts to appear in a program's trace before sending the next keys, so
// each marks a stage the program has reached. If the program's wording changes, the waits and the
// checks for refusals must change with it.
const std::string kMenuShown = "gotoxy 55 25";
const std::string kCopiesAsked = "Enter No. Of Copies";
const std::string kNewValuesAsked = "Enter the book name";
const std::string kDeleteDone = "Press Any Key";
// It contains "not saved", so said_nothing_wrong also catches this refusal.
const std::string kRecordChanged = "Record not saved: the record was changed by another program";

// `count` records: every tenth from the fourth on is titled "x", from the eighth on "y".
Bytes big_stock(int count) {
    Bytes bytes;
    bytes.reserve(static_cast<std::size_t>(count) * kBookSize);
    for (int i = 0; i < count; ++i) {
        // Titles outside the x and y places carry their index and so differ: records 0 to 9 are
        // t0, t1, t2, x, t4, t5, t6, y, t8, t9. A lost, doubled or shifted record therefore
        // changes the bytes compared. A stock of 100,000 holds 10,000 of x and 10,000 of y.
        const std::string title = i % 10 == 3 ? "x" : i % 10 == 7 ? "y" : "t" + std::to_string(i);
        // The remainder keeps the count within 16 bits, whose largest value is 32,767: record
        // 30,000 starts again at 0.
        const Bytes record = record_bytes(title, "au", static_cast<std::int16_t>(i % 30000));
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return bytes;
}

// Takes the stock by value, so the caller's copy stays as it was. The addition goes last, where a
// Buy's record is expected.
Bytes plus(Bytes stock, const Bytes& more) {
    stock.insert(stock.end(), more.begin(), more.end());
    return stock;
}

// A Delete reports nothing when all went well, and a kept leftover only when one was there.
void said_nothing_wrong(const RunningProgram& program) {
    EXPECT_EQ(program.trace().find("Nothing deleted"), std::string::npos);
    EXPECT_EQ(program.trace().find("not saved"), std::string::npos);
    EXPECT_EQ(program.trace().find("leftover"), std::string::npos);
}

// No change's new file outlives it, and no leftover was kept.
void no_temporary_files(const fs::path& dir) {
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        EXPECT_FALSE(name.starts_with(".book.new-")) << name;
        EXPECT_FALSE(name.starts_with("book.leftover-")) << name;
    }
}

TEST(TwoPrograms, ABuyTypedAcrossTheOthersDeleteIsKept) {
    // Declared before the programs, so it is destroyed after them and the folder outlives both.
    ScratchDir dir;
    const Bytes stock = stock_of({"a", "x", "b", "x"});
    write_bytes(dir / "book", stock);
    RunningProgram buying(dir.path(), kToMenu + "1\nnew by\n", "buying.txt");
    // The Buy now has its title and author but no copies, so its record cannot be complete until
    // the Delete is over.
    ASSERT_TRUE(buying.wait_for_trace(kCopiesAsked));
    RunningProgram deleting(dir.path(), kToMenu + "5\nx\n", "deleting.txt");
    ASSERT_TRUE(deleting.wait_for_trace(kDeleteDone));
    buying.send("5\n n\n");
    EXPECT_EQ(buying.finish(), 0);
    // Both x records go, leaving a and b, and the bought record comes third with the 5 copies
    // typed last.
    EXPECT_EQ(read_bytes(dir / "book"), plus(without(stock, "x"), record_bytes("new", "by", 5)));
    said_nothing_wrong(buying);
    said_nothing_wrong(deleting);
    no_temporary_files(dir.path());
}

TEST(TwoPrograms, AModifyAcrossTheOthersDeleteChangesItsOwnRecordWhereItNowStands) {
    ScratchDir dir;
    // The record c is at index 4 when Modify reads it and at index 2 once both x records are gone.
    // Writing at the old place would put it past the end of a three-record stock, with a gap
    // before it.
    const Bytes stock = stock_of({"a", "x", "b", "x", "c"});
    write_bytes(dir / "book", stock);
    RunningProgram modifying(dir.path(), kToMenu + "4\nc\n\n", "modifying.txt");
    ASSERT_TRUE(modifying.wait_for_trace(kNewValuesAsked));
    RunningProgram deleting(dir.path(), kToMenu + "5\nx\n", "deleting.txt");
    ASSERT_TRUE(deleting.wait_for_trace(kDeleteDone));
    modifying.send("new by 9\nn\n");
    EXPECT_EQ(modifying.finish(), 0);
    const Bytes kept = without(stock, "x");
    // Cuts c, the last record kept, and puts its replacement in the same place.
    EXPECT_EQ(read_bytes(dir / "book"),
              plus(Bytes(kept.begin(), kept.end() - kBookSize), record_bytes("new", "by", 9)));
    said_nothing_wrong(modifying);
}

TEST(TwoPrograms, TheSecondOfTwoModifiesOfOneRecordIsToldAndTheFirstStays) {
    ScratchDir dir;
    const Bytes stock = stock_of({"a", "b", "c"});
    write_bytes(dir / "book", stock);
    RunningProgram first(dir.path(), kToMenu + "4\nb\n\n", "first.txt");
    RunningProgram second(dir.path(), kToMenu + "4\nb\n\n", "second.txt");
    ASSERT_TRUE(first.wait_for_trace(kNewValuesAsked));
    // Both must have read b before either writes. A later reader would search a stock where that
    // title is already gone.
    ASSERT_TRUE(second.wait_for_trace(kNewValuesAsked));
    first.send("one by 1\nn\n");
    // Waiting for the first to exit settles which write comes first, and so which one must be
    // refused.
    EXPECT_EQ(first.finish(), 0);
    second.send("two by 2\nn\n");
    // A refused Modify still ends with exit code 0, so only the trace tells that it failed.
    EXPECT_EQ(second.finish(), 0);
    const Bytes all = stock_of({"a", "b", "c"});
    EXPECT_EQ(read_bytes(dir / "book"),
              plus(plus(Bytes(all.begin(), all.begin() + kBookSize), record_bytes("one", "by", 1)),
                   Bytes(all.end() - kBookSize, all.end())));
    EXPECT_EQ(first.trace().find("not saved"), std::string::npos);
    EXPECT_NE(second.trace().find(kRecordChanged), std::string::npos);
}

TEST(TwoPrograms, TwoDeletesStartedTogetherBothTakeEffect) {
    const Bytes stock = big_stock(100'000);
    // The two Deletes drop different titles, so either order gives the same bytes and one expected
    // result serves.
    const Bytes expected = without(without(stock, "x"), "y");
    // Nothing here fixes which Delete goes first, so the race is run several times, each in a new
    // folder.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ScratchDir dir;
        write_bytes(dir / "book", stock);
        RunningProgram one(dir.path(), kToMenu + "5\nx\n", "one.txt");
        RunningProgram other(dir.path(), kToMenu + "5\ny\n", "other.txt");
        ASSERT_TRUE(one.wait_for_trace(kDeleteDone));
        // Both must be done before the stock is read, since either one may finish last.
        ASSERT_TRUE(other.wait_for_trace(kDeleteDone));
        EXPECT_EQ(read_bytes(dir / "book"), expected);
        said_nothing_wrong(one);
        said_nothing_wrong(other);
        no_temporary_files(dir.path());
    }
}

TEST(TwoPrograms, ABuyThatLandsDuringTheOthersDeleteIsKept) {
    const Bytes stock = big_stock(200'000);
    // One result fits every delay: a record bought before the rewrite is kept as the last one, and
    // one bought after it is added at the end.
    const Bytes expected = plus(without(stock, "x"), record_bytes("new", "by", 5));
    // From before the Delete takes the lock to well after it has replaced the stock.
    for (const int delay_ms : {0, 2, 5, 10, 20, 40}) {
        SCOPED_TRACE("Buy's last key " + std::to_string(delay_ms) + " ms after Delete's");
        ScratchDir dir;
        write_bytes(dir / "book", stock);
        RunningProgram buying(dir.path(), kToMenu + "1\nnew by\n", "buying.txt");
        RunningProgram deleting(dir.path(), kToMenu, "deleting.txt");
        ASSERT_TRUE(buying.wait_for_trace(kCopiesAsked));
        // The Delete is already at its menu when timing starts, so its start-up does not use up
        // the delay.
        ASSERT_TRUE(deleting.wait_for_trace(kMenuShown));
        deleting.send("5\nx\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        buying.send("5\n n\n");
        EXPECT_EQ(buying.finish(), 0);
        // With a short delay the Buy can end while the Delete is still at work, so the stock is
        // read only after this.
        ASSERT_TRUE(deleting.wait_for_trace(kDeleteDone));
        EXPECT_EQ(read_bytes(dir / "book"), expected);
        said_nothing_wrong(buying);
        said_nothing_wrong(deleting);
        no_temporary_files(dir.path());
    }
}

TEST(TwoPrograms, ADeleteKilledWhileAnotherWaitsLeavesAWholeStock) {
    const Bytes stock = big_stock(200'000);
    const Bytes only_y = without(stock, "y");
    // The killed Delete either took effect whole or not at all, while the waiting one must always
    // succeed. From 200,000 records that leaves 180,000 or 160,000.
    const Bytes both = without(without(stock, "x"), "y");
    for (const int delay_ms : {0, 2, 5, 10, 20, 40}) {
        SCOPED_TRACE("killed " + std::to_string(delay_ms) + " ms into its rewrite");
        ScratchDir dir;
        write_bytes(dir / "book", stock);
        RunningProgram killed(dir.path(), kToMenu, "killed.txt");
        RunningProgram waiting(dir.path(), kToMenu, "waiting.txt");
        ASSERT_TRUE(killed.wait_for_trace(kMenuShown));
        ASSERT_TRUE(waiting.wait_for_trace(kMenuShown));
        killed.send("5\nx\n");
        // The title has been read by now, so the delay runs from there and not from when the keys
        // were sent.
        ASSERT_TRUE(killed.wait_for_trace(R"(readline formatted "x")"));
        waiting.send("5\ny\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        killed.kill_now();
        // This also shows that a killed program does not leave the stock locked, or the waiting
        // Delete would never finish.
        ASSERT_TRUE(waiting.wait_for_trace(kDeleteDone));
        const Bytes after = read_bytes(dir / "book");
        EXPECT_TRUE(after == only_y || after == both)
            << "book holds " << after.size() << " bytes, neither whole result";
        // A new file that the killed rewrite left unrenamed is gone: an unnamed one died with
        // it, and a named one was a dead change's, which the waiting Delete removed.
        said_nothing_wrong(waiting);
        // The killed program's new file must be gone as well by the time the waiting Delete is
        // done.
        no_temporary_files(dir.path());
    }
}

}  // namespace
}  // namespace bookshop::testing
