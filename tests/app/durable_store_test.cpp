// Buy and Modify: the record is on the disk before the program goes on, and a record that
// was written but could not be made safe there is said so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include "app/operations.h"
#include "records/file_system.h"
#include "screen/screen.h"
#include "tests/app/operation_fixture.h"
#include "tests/support/file_call_seam.h"
#include "tests/support/program_run.h"
#include "tests/support/stock_bytes.h"

namespace bookshop::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Drives Buy and Modify in-process through a seam that sees the file calls, to check when a record
// reaches the disk and what is said if it may not have. Both tests share run_case, which writes
// the starting stock afresh and plays the keys. The first logs writes and syncs into the fixture's
// event list, where key reads appear too, so their order can be compared. The second makes the
// syncs fail while the writes succeed.
struct StoreCase {
    const char* name;
    Bytes stock;
    std::string keys;  // up to the continue prompt's answer
    bool modify;
    Bytes stored;
};

std::vector<StoreCase> store_cases() {
    const Bytes old = record_bytes("ab", "cd", 5);
    // Buy appends, so the old record stays in front of the new one; Modify overwrites the record
    // found by its title "ab", so the stock keeps its length.
    return {
        {"Buy", old, "new by 3\r n\r", false, joined({old, record_bytes("new", "by", 3)})},
        {"Modify", old, "ab\r\rnew by 3\rn\r", true, record_bytes("new", "by", 3)},
    };
}

class DurableStore : public OperationFixture, public ::testing::WithParamInterface<StoreCase> {
  protected:
    void run_case() {
        const StoreCase& each = GetParam();
        write_bytes(dir / "book", each.stock);
        run(each.keys, [&](Screen& on) {
            if (each.modify) {
                static_cast<void>(modify(on));
            } else {
                static_cast<void>(buy(on, b1));
            }
        });
    }
};

TEST_P(DurableStore, TheRecordIsSyncedBeforeTheNextKeyIsRead) {
    {
        const ScopedSeam seam([this](FileCall call, int fd, std::string_view) {
            if ((is_write(call) || is_sync(call)) && descriptor_names(fd, "book")) {
                events.push_back(is_write(call) ? "write" : "sync");
            }
            return SeamAnswer{};
        });
        run_case();
    }
    EXPECT_EQ(read_bytes(dir / "book"), GetParam().stored);
    // The trace's own writes do not pass the door; the stock's write is the only one.
    std::vector<std::string> after_typing;
    for (auto at = std::find(events.begin(), events.end(), "write"); at != events.end(); ++at) {
        after_typing.push_back(*at);
    }
    ASSERT_GE(after_typing.size(), 3u);
    EXPECT_EQ(after_typing[0], "write");
    EXPECT_EQ(after_typing[1], "sync");
    EXPECT_EQ(after_typing[2], "key");
    EXPECT_EQ(printed().find("Record"), std::string::npos) << printed();
}

// The stock's own flush fails; the journal a Modify writes first is flushed.
TEST_P(DurableStore, AFailedSyncSaysTheRecordIsStoredButNotYetSafe) {
    for (const int error : {EIO, ENOSPC}) {
        SCOPED_TRACE(error);
        {
            const ScopedSeam seam([error](FileCall call, int fd, std::string_view) {
                return is_sync(call) && descriptor_names(fd, "book") ? SeamAnswer{error}
                                                                     : SeamAnswer{};
            });
            run_case();
        }
        EXPECT_EQ(read_bytes(dir / "book"), GetParam().stored);
        EXPECT_NE(printed().find("\n\t\tRecord stored, but not yet safe on disk: " +
                                 std::error_code(error, std::generic_category()).message() + "\n"),
                  std::string::npos)
            << printed();
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, DurableStore, ::testing::ValuesIn(store_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bookshop::testing
