// Delete's new stock: records copied in order, what lies beside the stock, failures, crashes.
#include "records/title_removal.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "records/book.h"
#include "records/stock_errors.h"
#include "records/stock_file.h"
#include "tests/records/child_process.h"
#include "tests/support/program_run.h"
#include "tests/support/stock_bytes.h"
#include "tests/support/trace_reading.h"

namespace bookshop::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// What the folder must list after a rewrite that cleans up behind itself: comparing names() with
// this also catches a half-written new file left beside the stock.
const std::vector<std::string> kStockAlone = {"book"};

// gtest builds a new fixture object for every test, so tests do not see each other's folder or
// buffer. Cases looped over inside one test do share both.
class TitleRemovalTest : public ::testing::Test {
  protected:
    std::filesystem::path stock_path() const { return dir / kStockFileName; }
    std::vector<std::string> names() const { return names_in(dir.path()); }
    // Passes the folder, not the stock's path: remove_title finds the stock in it. The shared
    // buffer goes along so that a test can look at what the call left there.
    TitleRemoval rewrite(std::string_view title) {
        return remove_title(dir.path().string(), title, buffer);
    }

    ScratchDir dir;
    book buffer;
};

struct KeepCase {
    const char* what;
    Bytes stock;
    std::string title;
    Bytes expected;
    // copied and dropped add up to the whole records in the stock. A trailing fragment counts in
    // neither: three records and 16 stray bytes give 3 and 0.
    long long copied;
    long long dropped;
};

// Records whose fields carry bytes after their zero bytes, as an old record buffer leaves
// them: "x" every second one, over several read buffers, so that runs break at every turn.
Bytes alternating_leftover_stock(int count) {
    Bytes bytes;
    for (int i = 0; i < count; ++i) {
        Bytes record =
            record_bytes(i % 2 ? "x" : "t" + std::to_string(i), "au", static_cast<std::int16_t>(i));
        // The longest title here, "t20000", ends with its zero byte at index 6, so filling from 8
        // leaves the title itself alone. Setting the low bit keeps the filler from ever being
        // zero, even where the cast wraps: 256 becomes 1.
        std::fill(record.begin() + 8, record.begin() + 20, static_cast<std::uint8_t>(i | 1));
        // "au" takes bytes 20 and 21 and its zero byte 22, so the author's filler starts at 23.
        std::fill(record.begin() + 23, record.begin() + 40, 0x5A);
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return bytes;
}

TEST_F(TitleRemovalTest, CopiesEveryOtherRecordInOrderAndDropsTheFragment) {
    // Shorter than one 42-byte record, so it can only be the tail of an incomplete one.
    const Bytes fragment(16, 'q');
    Bytes with_fragment = stock_of({"a", "b", "c"});
    with_fragment.insert(with_fragment.end(), fragment.begin(), fragment.end());
    // Numbers 0 to 20,000: the 10,000 odd ones are "x" and the 10,001 even ones stay, the first
    // and the last record among them.
    const Bytes leftovers = alternating_leftover_stock(20'001);
    Bytes unterminated = stock_of({"a", "T", "b"});
    // Overwrites all twenty title bytes of the second record, so its title ends only because the
    // field does.
    std::fill_n(unterminated.begin() + kBookSize, kFieldSize, 'T');
    const std::vector<KeepCase> cases = {
        {"title at 2 and 4 of 5", stock_of({"a", "x", "b", "x", "c"}), "x",
         without(stock_of({"a", "x", "b", "x", "c"}), "x"), 3, 2},
        {"no record has the title", stock_of({"a", "b", "c"}), "zz", stock_of({"a", "b", "c"}), 3,
         0},
        {"fragment dropped", with_fragment, "zz", stock_of({"a", "b", "c"}), 3, 0},
        {"the only record", stock_of({"x"}), "x", {}, 0, 1},
        {"every record", stock_of({"x", "x", "x"}), "x", {}, 0, 3},
        {"empty stock", {}, "x", {}, 0, 0},
        {"only a fragment", fragment, "x", {}, 0, 0},
        {"case-sensitive", stock_of({"X", "x"}), "x", without(stock_of({"X", "x"}), "x"), 1, 1},
        {"bytes after the zero bytes kept as stored", leftovers, "x", without(leftovers, "x"),
         10'001, 10'000},
        {"twenty-byte title, no zero byte", unterminated, std::string(20, 'T'),
         without(unterminated, std::string(20, 'T')), 2, 1},
    };
    for (const KeepCase& each : cases) {
        SCOPED_TRACE(each.what);
        write_bytes(stock_path(), each.stock);
        const TitleRemoval result = rewrite(each.title);
        EXPECT_FALSE(result.error) << result.error.error.message();
        // Holds for every case, including those that drop nothing: a rewrite without a match still
        // puts a new stock in place.
        EXPECT_TRUE(result.replaced);
        EXPECT_EQ(read_bytes(stock_path()), each.expected);
        EXPECT_EQ(result.records_copied, each.copied);
        EXPECT_EQ(result.records_dropped, each.dropped);
        EXPECT_EQ(names(), kStockAlone);
    }
    // The five-record case, spelled out: records 1, 3 and 5 with their own copies.
    EXPECT_EQ(without(stock_of({"a", "x", "b", "x", "c"}), "x"), [] {
        // The expected bytes are built by hand because the cases above take theirs from without(),
        // and a mistake in that helper would otherwise go unnoticed. Copies 1, 3 and 5 show that
        // the kept records are not renumbered.
        Bytes bytes = record_bytes("a", "au", 1);
        for (const Bytes& more : {record_bytes("b", "au", 3), record_bytes("c", "au", 5)}) {
            bytes.insert(bytes.end(), more.begin(), more.end());
        }
        return bytes;
    }());
}

TEST_F(TitleRemovalTest, AnAbsentStockBecomesAnEmptyOne) {
    // No stock is written first, so the rewrite starts from an empty folder and must succeed
    // there.
    const TitleRemoval result = rewrite("x");
    EXPECT_FALSE(result.error) << result.error.error.message();
    ASSERT_TRUE(std::filesystem::exists(stock_path()));
    EXPECT_EQ(std::filesystem::file_size(stock_path()), 0u);
}

TEST_F(TitleRemovalTest, TheBufferHoldsTheLastRecordRead) {
    // The last record is the one being deleted, so the buffer must be filled for dropped records
    // too; holding the last copied one would give "b" and 2.
    write_bytes(stock_path(), stock_of({"a", "b", "x"}));
    ASSERT_FALSE(rewrite("x").error);
    EXPECT_EQ(field_text(buffer.name), "x");
    EXPECT_EQ(buffer.a, 3);
}

// What lies beside the stock is never taken into it or for its own: another stock named
// "book2", and what only looks like a new file of this stock's (a link, a folder).
TEST_F(TitleRemovalTest, WhatLiesBesideTheStockIsLeftAlone) {
    const Bytes other_stock = stock_of({"other1", "other2"});
    write_bytes(dir / "book2", other_stock);
    const std::filesystem::path precious = dir / "precious";
    write_bytes(precious, stock_of({"keep", "me"}));
    // The link points at a real file with content, so following it, whether to read, empty or
    // remove, would show in the check on precious below.
    std::filesystem::create_symlink(precious, dir / ".book.new-Link00");
    std::filesystem::create_directory(dir / ".book.new-Folder");
    write_bytes(stock_path(), stock_of({"a", "x", "b"}));
    const TitleRemoval result = rewrite("x");
    EXPECT_FALSE(result.error) << result.error.error.message();
    EXPECT_EQ(read_bytes(stock_path()), without(stock_of({"a", "x", "b"}), "x"));
    EXPECT_EQ(read_bytes(dir / "book2"), other_stock);
    EXPECT_EQ(read_bytes(precious), stock_of({"keep", "me"}));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / ".book.new-Link00"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / ".book.new-Folder"));
    EXPECT_TRUE(result.leftovers_set_aside.empty());
}

TEST_F(TitleRemovalTest, TheNewStockKeepsTheOldPermissions) {
    // Three different modes, so no single fixed mode given to the new file could pass every round.
    for (const auto permissions : {std::filesystem::perms(0640), std::filesystem::perms(0604),
                                   std::filesystem::perms(0600)}) {
        write_bytes(stock_path(), stock_of({"a", "x"}));
        std::filesystem::permissions(stock_path(), permissions);
        ASSERT_FALSE(rewrite("x").error);
        EXPECT_EQ(std::filesystem::status(stock_path()).permissions(), permissions);
    }
}

TEST_F(TitleRemovalTest, AFailedWriteLeavesTheStockAsItWasAndNothingBesideIt) {
    // A stock far beyond the limit, so the new file fails part-way through the copy.
    const Bytes before = numbered_stock(2000);
    write_bytes(stock_path(), before);
    // The limit is 20,000 bytes against a stock of 2000 * 42 = 84,000, written before the limit
    // applies. The outcome comes back as a number: 1 if the stock was replaced, 2 for another
    // error, 3 for the right error at another step, 0 if all is as expected.
    const int status = run_with_file_size_limit(20'000, [&] {
        const TitleRemoval result = rewrite("t7");
        if (result.replaced) {
            return 1;
        }
        if (result.error.error != std::errc::file_too_large) {
            return 2;
        }
        return result.error.step == StockStep::writing_new_file ? 0 : 3;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_bytes(stock_path()), before);
    EXPECT_EQ(names(), kStockAlone);
}

// A large rewrite killed at arbitrary moments: the stock is always the whole old or the
// whole new one, never a mix, never absent. A later rewrite clears what the kill left.
TEST_F(TitleRemovalTest, AKilledRewriteLeavesEitherTheOldOrTheNewStock) {
    constexpr int kRecords = 300'000;
    // Every tenth record, all through the file, carries the title to delete.
    Bytes old_stock;
    old_stock.reserve(std::size_t{kRecords} * kBookSize);
    for (int i = 1; i <= kRecords; ++i) {
        // Numbers ending in 7 are deleted: 30,000 of 300,000. The other titles are unique, which
        // tells records apart even though the 16-bit copies repeat.
        const std::string title = i % 10 == 7 ? "gone" : "t" + std::to_string(i);
        const Bytes record = record_bytes(title, "au", static_cast<std::int16_t>(i));
        old_stock.insert(old_stock.end(), record.begin(), record.end());
    }
    const Bytes new_stock = without(old_stock, "gone");
    const std::vector<int> delays_us = {0,      200,    1'000,  3'000,   7'000,
                                        15'000, 30'000, 60'000, 120'000, 400'000};
    for (const int delay : delays_us) {
        SCOPED_TRACE("killed after " + std::to_string(delay) + " us");
        // Restores the old stock, since the round before may have finished its rewrite. Whatever a
        // killed round left beside the stock stays, so later rounds start among leftovers.
        write_bytes(stock_path(), old_stock);
        run_and_kill_after(std::chrono::microseconds(delay),
                           [&] { (void)remove_title(dir.path().string(), "gone", buffer); });
        const Bytes after = read_bytes(stock_path());
        // A whole old stock is 12,600,000 bytes and a whole new one 11,340,000. Comparing inside
        // EXPECT_TRUE keeps the contents out of the failure message, which gives just the size.
        EXPECT_TRUE(after == old_stock || after == new_stock)
            << "stock of " << after.size() << " bytes is neither old nor new";
    }
    // The last round may have ended with either stock. Deleting "gone" from the new one changes
    // nothing, so both lead to new_stock.
    const TitleRemoval result = rewrite("gone");
    EXPECT_FALSE(result.error) << result.error.error.message();
    EXPECT_EQ(read_bytes(stock_path()), new_stock);
    EXPECT_EQ(names(), kStockAlone);
}

}  // namespace
}  // namespace bookshop::testing
