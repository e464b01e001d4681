// Buy's append and Modify's checked overwrite: record boundaries, a moved or changed
// record, and failed writes that leave the stock as it was.
#include "records/record_writes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "records/book.h"
#include "records/file_system.h"
#include "records/stock_errors.h"
#include "records/stock_file.h"
#include "records/stock_lock.h"
#include "tests/records/child_process.h"
#include "tests/support/file_call_seam.h"
#include "tests/support/program_run.h"
#include "tests/support/stock_bytes.h"
#include "tests/support/trace_reading.h"

namespace bookshop::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The author is fixed at "au", as in the expected bytes, so record_of("new", 5) and
// record_bytes("new", "au", 5) stand for the same record and can be compared through the file.
book record_of(std::string_view title, std::int16_t copies) {
    book record;
    set_field(record.name, title);
    set_field(record.author, "au");
    record.a = copies;
    return record;
}

// Takes the first kBookSize bytes and ignores the rest. `bytes` must hold at least that many, or
// copy_n reads past its end.
BookBytes exact(const Bytes& bytes) {
    BookBytes record{};
    std::copy_n(bytes.begin(), kBookSize, record.begin());
    return record;
}

// Each test has its own folder. The helpers take a lock for a single call and hand back the lock's
// error if it can't be had, so a test that expects a certain error also fails when the lock was
// the trouble.
class RecordWritesTest : public ::testing::Test {
  protected:
    std::filesystem::path stock() const { return dir / kStockFileName; }
    // Creates an absent stock, which the "absent stock" case below relies on.
    std::error_code append(const book& record) {
        StockLock lock;
        if (const std::error_code error = lock.acquire(stock(), WhenAbsent::create).error) {
            return error;
        }
        return append_record(lock, record).error;
    }
    // `position` is a byte offset, not a record number, and `shown` is the whole record as the
    // user last saw it. An absent stock is an error here, since it has no record to overwrite.
    std::error_code overwrite(std::int64_t position, const Bytes& shown, const book& record) {
        StockLock lock;
        if (const std::error_code error = lock.acquire(stock(), WhenAbsent::fail).error) {
            return error;
        }
        return overwrite_record(lock, position, exact(shown), record).error;
    }
    ScratchDir dir;
};

TEST_F(RecordWritesTest, ANewRecordAlwaysStartsOnARecordBoundary) {
    struct Case {
        const char* name;
        // No value means there is no file at all; an empty value means a file of zero bytes.
        std::optional<Bytes> before;
        Bytes after;
    };
    const Bytes one = record_bytes("one", "au", 1);
    const Bytes added = record_bytes("new", "au", 5);
    const std::vector<Case> cases = {
        {"absent stock", std::nullopt, added},
        {"empty stock", Bytes{}, added},
        {"whole records", one, joined({one, added})},
        {"a cut record at the end", joined({one, Bytes(16, 'X')}), joined({one, added})},
        {"only a cut record", Bytes(41, 'X'), added},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // A case without `before` writes no file, so one left by an earlier case would be taken
        // for the absent stock.
        std::filesystem::remove(stock());
        if (each.before) {
            write_bytes(stock(), *each.before);
        }
        EXPECT_FALSE(append(record_of("new", 5)));
        EXPECT_EQ(read_bytes(stock()), each.after);
    }
}

TEST_F(RecordWritesTest, AFailedAppendLeavesTheWholeRecordsAsTheyWere) {
    const Bytes one = record_bytes("one", "au", 1);
    // The limit is on the file's size, counted from its start. A record is longer than 41 bytes,
    // as the cut one above shows, so two need at least 84 and neither 42 nor 63 leaves room for
    // the second.
    for (const rlim_t limit : {rlim_t{42}, rlim_t{63}}) {
        SCOPED_TRACE(limit);
        write_bytes(stock(), one);
        const int status = run_with_file_size_limit(limit, [&] {
            // Any other outcome, success included, gives 1 and fails the check on `status`.
            return append(record_of("new", 5)) == std::errc::file_too_large ? 0 : 1;
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(read_bytes(stock()), one);
    }
}

// A cut record at the end, which a bought record is written over, is put back when that
// write fails: the file is byte for byte as it was, whatever the failure and wherever it
// cut the write.
TEST_F(RecordWritesTest, AFailedAppendOverACutRecordLeavesTheFileAsItWas) {
    const Bytes one_and_cut = joined({record_bytes("one", "au", 1), Bytes{'c', 'u', 't'}});
    for (const rlim_t limit : {rlim_t{45}, rlim_t{60}}) {
        SCOPED_TRACE(limit);
        write_bytes(stock(), one_and_cut);
        const int status = run_with_file_size_limit(limit, [&] {
            return append(record_of("new", 5)) == std::errc::file_too_large ? 0 : 1;
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(read_bytes(stock()), one_and_cut);
    }
    // The cut record is 3 bytes long. After 0 bytes it is untouched, after 2 its "cu" has become
    // "ne", and after 20 it is gone and the file has grown by 17 bytes, so putting it back must
    // also shorten the file.
    for (const std::size_t written : {std::size_t{0}, std::size_t{2}, std::size_t{20}}) {
        SCOPED_TRACE("a full disk after " + std::to_string(written) + " bytes");
        write_bytes(stock(), one_and_cut);
        int writes = 0;
        // Declared outside the block so that it outlives the seam, which is gone before the file
        // is read back.
        std::error_code result;
        {
            const ScopedSeam seam([&](FileCall call, int fd, std::string_view) {
                // Writes to other files pass uncounted, or they would shift which write is cut
                // short and which is refused.
                if (!is_write(call) || !descriptor_names(fd, kStockFileName)) {
                    return SeamAnswer{};
                }
                // The record's write: the first goes part of the way, the next finds no room.
                // The write that puts the cut record back is let through.
                ++writes;
                return writes == 1   ? SeamAnswer{0, written}
                       : writes == 2 ? SeamAnswer{ENOSPC}
                                     : SeamAnswer{};
            });
            result = append(record_of("new", 5));
        }
        EXPECT_EQ(result, std::errc::no_space_on_device);
        EXPECT_EQ(read_bytes(stock()), one_and_cut);
    }
}

TEST_F(RecordWritesTest, AnOverwriteFindsTheRecordItShowedOrWritesNothing) {
    const Bytes a = record_bytes("a", "au", 1);
    const Bytes x = record_bytes("x", "au", 2);
    const Bytes b = record_bytes("b", "au", 3);
    const Bytes replaced = record_bytes("new", "au", 9);
    struct Case {
        const char* name;
        Bytes stock;
        std::int64_t shown_at;
        Bytes after;  // empty: refused, the stock unchanged
    };
    // The record sought is always `b` with 3 copies. In the second case it was shown at 2 *
    // kBookSize, where the stock now ends, and is found one record earlier. With 4 copies it no
    // longer matches byte for byte, so nothing is written even though the title and author agree.
    const std::vector<Case> cases = {
        {"still where it was", joined({a, x, b}), 2 * kBookSize, joined({a, x, replaced})},
        {"moved up by a deletion before it", joined({a, b}), 2 * kBookSize, joined({a, replaced})},
        {"past the end of a shorter stock", joined({b}), 5 * kBookSize, joined({replaced})},
        {"changed by another Modify",
         joined({a, x, record_bytes("b", "au", 4)}),
         2 * kBookSize,
         {}},
        {"deleted", joined({a, x}), 2 * kBookSize, {}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        write_bytes(stock(), each.stock);
        const std::error_code result = overwrite(each.shown_at, b, record_of("new", 9));
        // No successful case ends with an empty stock, so an empty `after` can only mean a
        // refusal.
        if (each.after.empty()) {
            EXPECT_EQ(result, StockErrc::record_changed);
            EXPECT_EQ(result.message(), "the record was changed by another program");
            EXPECT_EQ(read_bytes(stock()), each.stock);
        } else {
            EXPECT_FALSE(result) << result.message();
            EXPECT_EQ(read_bytes(stock()), each.after);
        }
    }
}

TEST_F(RecordWritesTest, AnOverwriteThatFailsPartWayPutsTheShownRecordBack) {
    // Bytes after the strings' zero bytes are part of what was shown and come back too.
    Bytes shown = record_bytes("b", "au", 3);
    // Index 5 lies beyond the zero byte that ends "b". Putting back only the title's text would
    // lose the Q, and the last comparison would fail.
    shown[5] = 'Q';
    const Bytes before = joined({record_bytes("a", "au", 1), shown});
    write_bytes(stock(), before);
    // The second record starts at kBookSize, so 8 of its bytes can be written before the limit
    // stops the rest, although the file is already longer than that. Those same 8 bytes lie below
    // the limit, so they can still be written back while it holds.
    const int status = run_with_file_size_limit(kBookSize + 8, [&] {
        return overwrite(kBookSize, shown, record_of("new", 9)) == std::errc::file_too_large ? 0
                                                                                             : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_bytes(stock()), before);
}

}  // namespace
}  // namespace bookshop::testing
