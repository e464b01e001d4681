// The stock's replacement: swapped in whole or not at all, leftovers judged, the stock's
// owner, group and protection kept, a link's target replaced beside it.
#include "records/stock_replacement.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/records/child_process.h"
#include "tests/support/program_run.h"
#include "tests/support/trace_reading.h"

namespace bookshop::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

Bytes records(const std::vector<int>& numbers) {
    Bytes bytes;
    for (const int number : numbers) {
        const Bytes one =
            record_bytes("t" + std::to_string(number), "au", static_cast<std::int16_t>(number));
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    return bytes;
}

book record_numbered(int number) {
    book record;
    set_field(record.name, "t" + std::to_string(number));
    set_field(record.author, "au");
    record.a = static_cast<std::int16_t>(number);
    return record;
}

// Replaces the stock that `name` names by records 1 and 2; the step that failed, if any.
StepFailure replace_with_two(const fs::path& name, std::string* kept_leftover = nullptr) {
    StockLock lock;
    if (const std::error_code error = lock.acquire(name, WhenAbsent::fail)) {
        return {"locking", error};
    }
    StockReplacement replacement(lock);
    if (StepFailure failure = replacement.begin()) {
        return failure;
    }
    for (const int number : {1, 2}) {
        if (const std::error_code error = replacement.file().write(record_numbered(number))) {
            return {"writing", error};
        }
    }
    if (kept_leftover != nullptr) {
        *kept_leftover = replacement.kept_leftover();
    }
    return replacement.commit();
}

class StockReplacementTest : public ::testing::Test {
  protected:
    fs::path stock() const { return dir / kStockFileName; }
    fs::path temporary() const { return dir / kTemporaryFileName; }
    ScratchDir dir;
};

TEST_F(StockReplacementTest, ACommitSwapsInTheNewRecordsAndAnAbortLeavesTheStock) {
    write_bytes(stock(), records({7, 8, 9}));
    EXPECT_FALSE(replace_with_two(stock()));
    EXPECT_EQ(read_bytes(stock()), records({1, 2}));
    EXPECT_FALSE(fs::exists(temporary()));

    for (const bool explicit_abort : {true, false}) {
        SCOPED_TRACE(explicit_abort ? "abort()" : "destructor");
        StockLock lock;
        ASSERT_FALSE(lock.acquire(stock(), WhenAbsent::fail));
        {
            StockReplacement replacement(lock);
            ASSERT_FALSE(replacement.begin());
            ASSERT_FALSE(replacement.file().write(record_numbered(5)));
            ASSERT_FALSE(replacement.file().flush());
            EXPECT_TRUE(fs::exists(temporary()));
            if (explicit_abort) {
                replacement.abort();
                EXPECT_FALSE(replacement.replaced());
            }
        }
        EXPECT_EQ(read_bytes(stock()), records({1, 2}));
        EXPECT_FALSE(fs::exists(temporary()));
    }
}

struct Leftover {
    const char* name;
    Bytes stock;
    Bytes leftover;
    bool discarded;
};

TEST_F(StockReplacementTest, ALeftoverIsDiscardedOnlyWhenEveryRecordOfItIsInTheStock) {
    Bytes cut_copy = records({1, 3});
    const Bytes fourth = records({4});
    cut_copy.insert(cut_copy.end(), fourth.begin(), fourth.begin() + 10);
    Bytes cut_stranger = records({1});
    const Bytes stranger = records({40});
    cut_stranger.insert(cut_stranger.end(), stranger.begin(), stranger.begin() + 10);
    const std::vector<Leftover> cases = {
        {"a prefix of the stock", records({1, 2, 3, 4}), records({1, 2}), true},
        {"records in the stock's order, some skipped", records({1, 2, 3, 4}), records({2, 4}),
         true},
        {"an empty file", records({1}), {}, true},
        {"cut off in the middle of a record it copied", records({1, 2, 3, 4}), cut_copy, true},
        {"a record that is nowhere in the stock", records({1, 2, 3}), records({1, 99}), false},
        {"the stock's records out of order", records({1, 2, 3}), records({3, 1}), false},
        {"a cut record that is nowhere in the stock", records({1, 2}), cut_stranger, false},
    };
    for (const Leftover& each : cases) {
        SCOPED_TRACE(each.name);
        ScratchDir here;
        write_bytes(here / kStockFileName, each.stock);
        write_bytes(here / kTemporaryFileName, each.leftover);
        std::string kept;
        EXPECT_FALSE(replace_with_two(here / kStockFileName, &kept));
        EXPECT_EQ(read_bytes(here / kStockFileName), records({1, 2}));
        EXPECT_FALSE(fs::exists(here / kTemporaryFileName));
        if (each.discarded) {
            EXPECT_EQ(kept, "");
            EXPECT_FALSE(fs::exists(here / "book2.1"));
        } else {
            EXPECT_EQ(kept, (here / "book2.1").string());
            EXPECT_EQ(read_bytes(here / "book2.1"), each.leftover);
        }
    }
}

TEST_F(StockReplacementTest, AKeptLeftoverTakesTheFirstFreeNumber) {
    write_bytes(stock(), records({1}));
    write_bytes(dir / "book2.1", records({50}));
    write_bytes(dir / "book2.3", records({51}));
    write_bytes(temporary(), records({52}));
    std::string kept;
    EXPECT_FALSE(replace_with_two(stock(), &kept));
    EXPECT_EQ(kept, (dir / "book2.2").string());
    EXPECT_EQ(read_bytes(dir / "book2.2"), records({52}));
    EXPECT_EQ(read_bytes(dir / "book2.1"), records({50}));
    EXPECT_EQ(read_bytes(dir / "book2.3"), records({51}));
}

TEST_F(StockReplacementTest, ALinkedStockIsReplacedBesideItsTargetAndStaysALink) {
    ScratchDir shared;
    write_bytes(shared / kStockFileName, records({5, 6}));
    fs::create_symlink(shared / kStockFileName, stock());
    write_bytes(shared / kTemporaryFileName, records({77}));
    std::string kept;
    EXPECT_FALSE(replace_with_two(stock(), &kept));
    EXPECT_TRUE(fs::is_symlink(stock()));
    EXPECT_EQ(read_bytes(shared / kStockFileName), records({1, 2}));
    EXPECT_EQ(kept, fs::canonical(shared.path() / "book2.1").string());
    EXPECT_FALSE(fs::exists(temporary()));
}

TEST_F(StockReplacementTest, TheNewStockKeepsTheOwnerGroupAndPermissionBits) {
    if (!running_as_root()) {
        GTEST_SKIP() << "needs root to give files away";
    }
    write_bytes(stock(), records({1}));
    ASSERT_EQ(::chown(stock().c_str(), kNobody, kNoGroup), 0);
    fs::permissions(stock(), fs::perms(0640));
    EXPECT_FALSE(replace_with_two(stock()));
    struct stat status {};
    ASSERT_EQ(::stat(stock().c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, kNobody);
    EXPECT_EQ(status.st_gid, kNoGroup);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

// Another user of the shop, not root: what the system lets them keep, and what is refused.
TEST_F(StockReplacementTest, ASecondUserKeepsTheGroupOrIsRefused) {
    if (!running_as_root()) {
        GTEST_SKIP() << "needs root to run a child as another user";
    }
    fs::permissions(dir.path(), fs::perms(0777));
    constexpr gid_t kShopGroup = 4242;  // a group that root's files may have
    struct Case {
        const char* name;
        std::vector<gid_t> nobody_groups;
        bool refused;
    };
    for (const Case& each : {Case{"member of the stock's group", {kShopGroup}, false},
                             Case{"not a member of it", {}, true}}) {
        SCOPED_TRACE(each.name);
        write_bytes(stock(), records({1}));
        ASSERT_EQ(::chown(stock().c_str(), 0, kShopGroup), 0);
        fs::permissions(stock(), fs::perms(0666));
        const int status = run_as_user(kNobody, kNoGroup, each.nobody_groups, [&] {
            const StepFailure failure = replace_with_two(stock());
            if (!failure) {
                return 0;
            }
            return failure.step == "giving book2 the group of book" ? 10 : 11;
        });
        EXPECT_EQ(status, each.refused ? 10 : 0);
        struct stat after {};
        ASSERT_EQ(::stat(stock().c_str(), &after), 0);
        EXPECT_EQ(after.st_gid, kShopGroup);
        EXPECT_EQ(after.st_mode & 07777, 0666u);
        EXPECT_EQ(read_bytes(stock()), each.refused ? records({1}) : records({1, 2}));
        EXPECT_FALSE(fs::exists(temporary()));
    }
}

TEST_F(StockReplacementTest, AStockWriteProtectedAfterTheLockIsRefused) {
    if (!running_as_root()) {
        GTEST_SKIP() << "needs root to run a child as another user";
    }
    fs::permissions(dir.path(), fs::perms(0777));
    write_bytes(stock(), records({1}));
    ASSERT_EQ(::chown(stock().c_str(), kNobody, kNoGroup), 0);
    const int status = run_as_user(kNobody, kNoGroup, {}, [&] {
        StockLock lock;
        if (lock.acquire(stock(), WhenAbsent::fail)) {
            return 1;
        }
        fs::permissions(stock(), fs::perms(0444));
        StockReplacement replacement(lock);
        const StepFailure failure = replacement.begin();
        return failure.error == std::errc::permission_denied ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_bytes(stock()), records({1}));
    EXPECT_FALSE(fs::exists(temporary()));
}

}  // namespace
}  // namespace bookshop::testing
