// The stock's replacement: swapped in whole or not at all, leftovers judged only when they
// are provably this stock's and dead, hard links refused, the stock's owner, group, bits,
// access list and extended attributes kept, a link's target replaced beside it, a new file
// filled before the lock.
#include "records/stock_replacement.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "records/book.h"
#include "records/file_system.h"
#include "records/new_stock_file.h"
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

// Replaces the stock that `name` names by records 1 and 2.
StockReplacement replace_with_two(const fs::path& name, WhenAbsent when_absent = WhenAbsent::fail) {
    return replace_stock(name, when_absent, [](StockFile&, StockFile& new_stock) -> StockError {
        for (const int number : {1, 2}) {
            if (const std::error_code error = new_stock.write(record_numbered(number))) {
                return {StockStep::writing_new_file, error};
            }
        }
        return {};
    });
}

// A leftover of a change that died: a new file's name of the stock's own, locked by nobody.
const char* const kLeftoverName = ".book.new-Dead01";

class StockReplacementTest : public ::testing::Test {
  protected:
    fs::path stock() const { return dir / kStockFileName; }
    std::vector<std::string> names() const { return names_in(dir.path()); }
    ScratchDir dir;
};

TEST_F(StockReplacementTest, ACommitSwapsInTheNewRecordsAndAFailedWriteLeavesTheStock) {
    write_bytes(stock(), records({7, 8, 9}));
    const StockReplacement done = replace_with_two(stock());
    EXPECT_FALSE(done.error);
    EXPECT_TRUE(done.replaced);
    EXPECT_EQ(read_bytes(stock()), records({1, 2}));
    EXPECT_EQ(names(), std::vector<std::string>{"book"});

    const StockReplacement failed =
        replace_stock(stock(), WhenAbsent::fail, [](StockFile&, StockFile& new_stock) {
            EXPECT_FALSE(new_stock.write(record_numbered(5)));
            EXPECT_FALSE(new_stock.flush());
            return StockError{StockStep::writing_new_file,
                              std::make_error_code(std::errc::io_error)};
        });
    EXPECT_EQ(failed.error.step, StockStep::writing_new_file);
    EXPECT_FALSE(failed.replaced);
    EXPECT_EQ(read_bytes(stock()), records({1, 2}));
    EXPECT_EQ(names(), std::vector<std::string>{"book"});
}

TEST_F(StockReplacementTest, TheOldStockIsHandedBackOpenAndUnlockedOnlyOnceReplaced) {
    write_bytes(stock(), records({7, 8, 9}));
    struct stat old_status{};
    ASSERT_EQ(::stat(stock().c_str(), &old_status), 0);
    StockReplacement done = replace_with_two(stock());
    ASSERT_TRUE(done.replaced);
    ASSERT_TRUE(done.old_stock.is_open());
    const int old_file = done.old_stock.release();
    struct stat held{};
    ASSERT_EQ(::fstat(old_file, &held), 0);
    EXPECT_EQ(held.st_ino, old_status.st_ino) << "the replaced file itself";
    EXPECT_EQ(held.st_nlink, 0U) << "with no name left";
    // Its lock is given back: another open file can take it while this one stays open.
    const int other = ::open(("/proc/self/fd/" + std::to_string(old_file)).c_str(), O_RDWR);
    ASSERT_GE(other, 0);
    bool taken = false;
    EXPECT_FALSE(try_lock_whole_file(other, false, taken));
    EXPECT_TRUE(taken);
    ::close(other);
    ::close(old_file);

    const StockReplacement refused =
        replace_stock(stock(), WhenAbsent::fail, [](StockFile&, StockFile&) {
            return StockError{StockStep::writing_new_file,
                              std::make_error_code(std::errc::io_error)};
        });
    EXPECT_FALSE(refused.replaced);
    EXPECT_FALSE(refused.old_stock.is_open()) << "the stock in place is nobody's to close";
}

struct Leftover {
    const char* name;
    std::optional<Bytes> stock;  // none: missing
    Bytes leftover;
    bool set_aside;
};

// A dead change never reached its commit, so nothing in its file was ever reported done: it
// goes, unless the stock itself is gone (or empty, as one made where it was gone is) and the
// file may be all that is left of it.
TEST_F(StockReplacementTest, ADeadChangesFileIsRemovedUnlessTheStockIsMissing) {
    const Bytes stranger = records({40});
    const Bytes stock = records({7, 8});
    const std::vector<Leftover> cases = {
        {"a copy of the stock's records", stock, records({7, 8}), false},
        {"records found nowhere in the stock", stock, records({1, 99}), false},
        {"an empty file", stock, {}, false},
        {"a cut record", stock, Bytes(stranger.begin(), stranger.begin() + 10), false},
        {"records, the stock missing", std::nullopt, records({1, 99}), true},
        {"an empty file, the stock missing", std::nullopt, {}, false},
        {"records, the stock empty", Bytes{}, records({1, 99}), true},
    };
    for (const Leftover& each : cases) {
        SCOPED_TRACE(each.name);
        ScratchDir here;
        if (each.stock) {
            write_bytes(here / kStockFileName, *each.stock);
        }
        write_bytes(here / kLeftoverName, each.leftover);
        const StockReplacement done = replace_with_two(here / kStockFileName, WhenAbsent::create);
        EXPECT_FALSE(done.error);
        EXPECT_EQ(read_bytes(here / kStockFileName), records({1, 2}));
        if (each.set_aside) {
            EXPECT_EQ(done.leftovers_set_aside,
                      std::vector<std::string>{(here / "book.leftover-1").string()});
            EXPECT_EQ(read_bytes(here / "book.leftover-1"), each.leftover);
            EXPECT_EQ(names_in(here.path()), (std::vector<std::string>{"book", "book.leftover-1"}));
        } else {
            EXPECT_TRUE(done.leftovers_set_aside.empty());
            EXPECT_EQ(names_in(here.path()), std::vector<std::string>{"book"});
        }
    }
}

// A stock must never come out more open than it was: a list that cannot be given is a refusal.
TEST_F(StockReplacementTest, AnAccessListThatCannotBeGivenRefusesTheRewrite) {
    for (const FileCall refused : {FileCall::copy_access_list, FileCall::copy_attributes}) {
        write_bytes(stock(), records({7}));
        const ScopedSeam seam([&](FileCall call, int, std::string_view) {
            return call == refused ? SeamAnswer{EOPNOTSUPP} : SeamAnswer{};
        });
        const StockReplacement done = replace_with_two(stock());
        EXPECT_EQ(done.error.step, refused == FileCall::copy_access_list
                                       ? StockStep::giving_access_list
                                       : StockStep::giving_attributes);
        EXPECT_EQ(done.error.error, std::errc::operation_not_supported);
        EXPECT_FALSE(done.replaced);
        EXPECT_EQ(read_bytes(stock()), records({7}));
        EXPECT_EQ(names(), std::vector<std::string>{"book"});
    }
}

TEST_F(StockReplacementTest, ASetAsideLeftoverTakesTheFirstFreeNumber) {
    write_bytes(dir / "book.leftover-1", records({50}));
    write_bytes(dir / "book.leftover-3", records({51}));
    write_bytes(dir / kLeftoverName, records({52}));
    write_bytes(dir / ".book.new-Dead02", records({53}));
    const StockReplacement done = replace_with_two(stock(), WhenAbsent::create);
    EXPECT_FALSE(done.error);
    std::vector<std::string> set_aside = done.leftovers_set_aside;
    std::sort(set_aside.begin(), set_aside.end());
    EXPECT_EQ(set_aside, (std::vector<std::string>{(dir / "book.leftover-2").string(),
                                                   (dir / "book.leftover-4").string()}));
    const Bytes second = read_bytes(dir / "book.leftover-2");
    EXPECT_TRUE(second == records({52}) || second == records({53}));
    EXPECT_EQ(read_bytes(dir / "book.leftover-1"), records({50}));
    EXPECT_EQ(read_bytes(dir / "book.leftover-3"), records({51}));
}

// Only a file of the stock's owner or this user is judged: another user's file under a
// new-file name, planted or theirs, is left as it is, whoever's change runs.
TEST_F(StockReplacementTest, OnlyTheStockOwnersOrThisUsersDeadFilesAreJudged) {
    if (!running_as_root()) {
        GTEST_SKIP() << "needs root to make files of other owners";
    }
    constexpr uid_t kStranger = 4343;
    struct Case {
        const char* name;
        uid_t stock_owner;
        uid_t leftover_owner;
        bool removed;
    };
    for (const Case& each :
         {Case{"this user's", 0, 0, true}, Case{"the stock owner's", kNobody, kNobody, true},
          Case{"a stranger's", 0, kStranger, false},
          Case{"a stranger's, the stock another's", kNobody, kStranger, false}}) {
        SCOPED_TRACE(each.name);
        ScratchDir here;
        write_bytes(here / kStockFileName, records({7}));
        ASSERT_EQ(::chown((here / kStockFileName).c_str(), each.stock_owner, 0), 0);
        write_bytes(here / kLeftoverName, records({99}));
        ASSERT_EQ(::chown((here / kLeftoverName).c_str(), each.leftover_owner, 0), 0);
        const StockReplacement done = replace_with_two(here / kStockFileName);
        EXPECT_FALSE(done.error);
        EXPECT_TRUE(done.leftovers_set_aside.empty());
        EXPECT_EQ(fs::exists(here / kLeftoverName), !each.removed);
        if (!each.removed) {
            EXPECT_EQ(read_bytes(here / kLeftoverName), records({99}));
        }
    }
}

TEST_F(StockReplacementTest, ALinkedStockIsReplacedBesideItsTargetAndStaysALink) {
    ScratchDir shared;
    write_bytes(shared / kStockFileName, records({5, 6}));
    fs::create_symlink(shared / kStockFileName, stock());
    write_bytes(shared / kLeftoverName, records({77}));
    const StockReplacement done = replace_with_two(stock());
    EXPECT_FALSE(done.error);
    EXPECT_TRUE(fs::is_symlink(stock()));
    EXPECT_EQ(read_bytes(shared / kStockFileName), records({1, 2}));
    // The dead file beside the target is the target's own.
    EXPECT_TRUE(done.leftovers_set_aside.empty());
    EXPECT_EQ(names_in(shared.path()), std::vector<std::string>{"book"});
    EXPECT_EQ(names(), std::vector<std::string>{"book"});
}

TEST_F(StockReplacementTest, TheNewStockKeepsTheOwnerGroupAndPermissionBits) {
    if (!running_as_root()) {
        GTEST_SKIP() << "needs root to give files away";
    }
    write_bytes(stock(), records({1}));
    ASSERT_EQ(::chown(stock().c_str(), kNobody, kNoGroup), 0);
    fs::permissions(stock(), fs::perms(0640));
    EXPECT_FALSE(replace_with_two(stock()).error);
    struct stat status{};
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
            const StockError failure = replace_with_two(stock()).error;
            if (!failure) {
                return 0;
            }
            return failure.step == StockStep::giving_group ? 10 : 11;
        });
        EXPECT_EQ(status, each.refused ? 10 : 0);
        struct stat after{};
        ASSERT_EQ(::stat(stock().c_str(), &after), 0);
        EXPECT_EQ(after.st_gid, kShopGroup);
        EXPECT_EQ(after.st_mode & 07777, 0666u);
        EXPECT_EQ(read_bytes(stock()), each.refused ? records({1}) : records({1, 2}));
        EXPECT_EQ(names(), std::vector<std::string>{"book"});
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
        NewStockFile new_stock;
        if (new_stock.create(stock())) {
            return 3;
        }
        const StockError failure = new_stock.ready_for(lock);
        return failure.error == std::errc::permission_denied &&
                       failure.step == StockStep::checking_write_access
                   ? 0
                   : 2;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_bytes(stock()), records({1}));
    EXPECT_EQ(names(), std::vector<std::string>{"book"});
}

// A new file a live program is writing (it holds its lock) is never judged, whatever its name.
TEST_F(StockReplacementTest, ANewFileAnotherProgramHoldsIsNeverTouched) {
    write_bytes(stock(), records({1, 2, 3}));
    write_bytes(dir / kLeftoverName, records({2}));
    int holder = -1;
    ASSERT_FALSE(open_file((dir / kLeftoverName).string(), O_RDWR, 0, holder));
    ASSERT_FALSE(lock_whole_file(holder));
    const StockReplacement done = replace_with_two(stock());
    EXPECT_FALSE(done.error);
    EXPECT_TRUE(done.leftovers_set_aside.empty());
    EXPECT_EQ(read_bytes(dir / kLeftoverName), records({2}));
    EXPECT_FALSE(close_file(holder));
    // Once its writer is gone it is a leftover: all of its records are in the stock.
    write_bytes(stock(), records({1, 2, 3}));
    EXPECT_FALSE(replace_with_two(stock()).error);
    EXPECT_EQ(names(), std::vector<std::string>{"book"});
}

TEST_F(StockReplacementTest, AStockWithMoreThanOneNameIsRefused) {
    write_bytes(stock(), records({7, 8}));
    ASSERT_EQ(::link(stock().c_str(), (dir / "other").c_str()), 0);
    const StockReplacement refused = replace_with_two(stock());
    EXPECT_EQ(refused.error.error, StockErrc::several_names);
    EXPECT_EQ(refused.error.names, 2u);
    EXPECT_FALSE(refused.replaced);
    EXPECT_EQ(read_bytes(stock()), records({7, 8}));
    EXPECT_EQ(read_bytes(dir / "other"), records({7, 8}));
    EXPECT_EQ(names(), (std::vector<std::string>{"book", "other"}));
}

// A failed replacement of an absent stock leaves no stock behind, not an empty one.
TEST_F(StockReplacementTest, AFailedReplacementCreatesNoStock) {
    for (const FileCall failing : {FileCall::pwritev, FileCall::fsync, FileCall::rename}) {
        SCOPED_TRACE(file_call_name(failing));
        StockReplacement done;
        {
            const ScopedSeam seam([failing](FileCall call, int, std::string_view) {
                return call == failing ? SeamAnswer{EIO} : SeamAnswer{};
            });
            done = replace_with_two(stock(), WhenAbsent::create);
        }
        EXPECT_EQ(done.error.error, std::errc::io_error);
        EXPECT_TRUE(fs::is_empty(dir.path()));
    }
    EXPECT_FALSE(replace_with_two(stock(), WhenAbsent::create).error);
    EXPECT_EQ(read_bytes(stock()), records({1, 2}));
}

// The new stock can be made and filled before the lock is taken, and committed under it
// with the stock's permissions as they are then.
TEST_F(StockReplacementTest, ANewStockFilledBeforeTheLockIsCommittedUnderIt) {
    write_bytes(stock(), records({7}));
    NewStockFile new_stock;
    ASSERT_FALSE(new_stock.create(stock()));
    ASSERT_FALSE(new_stock.file().write(record_numbered(3)));
    fs::permissions(stock(), fs::perms(0640));
    const StockReplacement done =
        replace_stock(stock(), WhenAbsent::fail, new_stock, [](StockFile& current, StockFile& to) {
            // What the change must still add under the lock goes after what is there.
            book record;
            EXPECT_TRUE(current.read(record));
            return StockError{StockStep::writing_new_file, to.write(record)};
        });
    EXPECT_FALSE(done.error);
    EXPECT_EQ(read_bytes(stock()), records({3, 7}));
    EXPECT_EQ(fs::status(stock()).permissions(), fs::perms(0640));
    EXPECT_EQ(names(), std::vector<std::string>{"book"});
}

}  // namespace
}  // namespace bookshop::testing
