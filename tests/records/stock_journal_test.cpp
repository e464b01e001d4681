// A record's journal, as the next lock of the stock judges it: a half-written record put
// back, anything else left as it is; a torn, foreign, live or untrusted journal never
// applied; a failed put-back refusing the change and keeping the journal.
#include "records/stock_journal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "records/record_writes.h"
#include "records/stock_lock.h"
#include "tests/records/child_process.h"
#include "tests/support/file_call_seam.h"
#include "tests/support/lock_holder.h"
#include "tests/support/program_run.h"
#include "tests/support/stock_bytes.h"

namespace bookshop::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The 98th record lies across the end of the first block (and of its eighth sector), at
// bytes 4,074 to 4,115: 22 bytes before the end, 20 after.
constexpr std::size_t kIndex = 97;
constexpr std::size_t kAt = kIndex * kBookSize;
constexpr std::size_t kBeforeTheEnd = 4096 - kAt;

const Bytes kStock = numbered_stock(120);
const Bytes kNew = record_bytes("new", "by", 3);

Bytes with_record(Bytes stock, const Bytes& record) {
    std::copy(record.begin(), record.end(), stock.begin() + static_cast<std::ptrdiff_t>(kAt));
    return stock;
}

// The record's first `split` bytes from `first`, the rest from `second`, as a cut between
// two sectors leaves it.
Bytes torn(const Bytes& first, const Bytes& second, std::size_t split) {
    Bytes record(second);
    std::copy_n(first.begin(), split, record.begin());
    return record;
}

const Bytes kOld(kStock.begin() + static_cast<std::ptrdiff_t>(kAt),
                 kStock.begin() + static_cast<std::ptrdiff_t>(kAt + kBookSize));

class StockJournalTest : public ::testing::Test {
  protected:
    fs::path stock() const { return dir / "book"; }
    std::vector<std::string> journals() const {
        std::vector<std::string> found;
        for (const std::string& name : names_in(dir.path())) {
            if (name.starts_with(".book.journal-")) {
                found.push_back(name);
            }
        }
        return found;
    }
    // A Modify of the 98th record to kNew whose writes to the stock fail for good (the write,
    // then the old bytes' return): its journal stays beside the stock as it was.
    void leave_journal(const Bytes& before = kStock) {
        write_bytes(stock(), before);
        BookBytes shown{};
        std::copy(kOld.begin(), kOld.end(), shown.begin());
        RecordWriteResult result;
        {
            const ScopedSeam seam([](FileCall call, int fd, std::string_view) {
                return is_write(call) && descriptor_names(fd, "book") ? SeamAnswer{EIO}
                                                                      : SeamAnswer{};
            });
            result = write_under_lock(stock(), WhenAbsent::fail, [&](const StockLock& lock) {
                return overwrite_record(lock, kAt, shown, from_bytes(exact(kNew)));
            });
        }
        ASSERT_EQ(result.error.left, LeftBehind::half_written_record);
        ASSERT_EQ(journals().size(), 1u);
        ASSERT_EQ(read_bytes(stock()), before);
    }
    static std::span<const std::uint8_t, kBookSize> exact(const Bytes& record) {
        return std::span<const std::uint8_t, kBookSize>(record.data(), kBookSize);
    }
    // Takes the lock and gives it back, as the next change does first; `settled`, what the
    // lock found.
    StockError next_lock(std::vector<JournalFinding>* settled = nullptr) const {
        StockLock lock;
        StockError failure = lock.acquire(stock(), WhenAbsent::fail);
        if (!failure && settled != nullptr) {
            *settled = lock.settled_journals();
        }
        EXPECT_FALSE(lock.release());
        return failure;
    }
    // What a pass that only reads finds beside the stock, as it opens it.
    std::vector<JournalFinding> looked_at() const {
        const int fd = ::open(stock().c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        std::vector<JournalFinding> found;
        EXPECT_FALSE(look_at_journals(stock(), fd, found));
        ::close(fd);
        return found;
    }
    // The states of `journals`, sorted: the folder's order is the file system's.
    static std::vector<JournalState> states(const std::vector<JournalFinding>& journals) {
        std::vector<JournalState> found;
        for (const JournalFinding& journal : journals) {
            found.push_back(journal.state);
        }
        std::sort(found.begin(), found.end());
        return found;
    }
    ScratchDir dir;
};

// Also: a pass that only reads judges each journal as the lock does, applying nothing.
TEST_F(StockJournalTest, OnlyAHalfWrittenRecordIsPutBack) {
    struct Case {
        const char* name;
        Bytes found;  // the stock as the next lock finds it
        Bytes after;
        JournalState judged;
    };
    const std::vector<Case> cases = {
        {"new up to the sector's end", with_record(kStock, torn(kNew, kOld, kBeforeTheEnd)), kStock,
         JournalState::half_written},
        {"new from the sector's end", with_record(kStock, torn(kOld, kNew, kBeforeTheEnd)), kStock,
         JournalState::half_written},
        {"the new record whole", with_record(kStock, kNew), with_record(kStock, kNew),
         JournalState::record_whole},
        {"the old record whole", kStock, kStock, JournalState::record_whole},
        // Neither record, byte by byte: the journal is of another change, never applied.
        {"another record there", with_record(kStock, record_bytes("other", "by", 4)),
         with_record(kStock, record_bytes("other", "by", 4)), JournalState::not_its_record},
        {"the stock cut before the record's end",
         Bytes(kStock.begin(), kStock.begin() + static_cast<std::ptrdiff_t>(kAt + 30)),
         Bytes(kStock.begin(), kStock.begin() + static_cast<std::ptrdiff_t>(kAt + 30)),
         JournalState::not_its_record},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        leave_journal();
        write_bytes(stock(), each.found);
        const std::vector<JournalFinding> looked = looked_at();
        EXPECT_EQ(states(looked), std::vector<JournalState>{each.judged});
        EXPECT_EQ(read_bytes(stock()), each.found);
        EXPECT_EQ(journals().size(), 1u);
        std::vector<JournalFinding> settled;
        EXPECT_FALSE(next_lock(&settled));
        EXPECT_EQ(states(settled), std::vector<JournalState>{each.judged});
        ASSERT_EQ(looked.size(), 1u);
        ASSERT_EQ(settled.size(), 1u);
        EXPECT_EQ(looked.front().name, settled.front().name);
        EXPECT_EQ(looked.front().record_number(), static_cast<long long>(kIndex + 1));
        EXPECT_EQ(settled.front().record_number(), static_cast<long long>(kIndex + 1));
        EXPECT_EQ(read_bytes(stock()), each.after);
        EXPECT_EQ(journals(), std::vector<std::string>{});
    }
}

// A pass that only reads asks about locks and takes none, so that it never keeps a change
// out; while a change holds the stock's lock it judges nothing, since a journal that change
// is making may not yet be locked or written; a journal held by a live writer is live.
TEST_F(StockJournalTest, APassThatOnlyReadsTakesNoLockAndLeavesARunningChangeAlone) {
    leave_journal();
    write_bytes(stock(), with_record(kStock, torn(kNew, kOld, kBeforeTheEnd)));
    const std::string journal = journals().front();
    std::vector<JournalFinding> found;
    {
        int locks_taken = 0;
        const ScopedSeam seam([&](FileCall call, int, std::string_view) {
            locks_taken +=
                call == FileCall::lock || call == FileCall::try_lock || call == FileCall::flock ? 1
                                                                                                : 0;
            return SeamAnswer{};
        });
        found = looked_at();
        EXPECT_EQ(locks_taken, 0);
    }
    EXPECT_EQ(states(found), std::vector<JournalState>{JournalState::half_written});
    {
        const LockHolder change(stock(), F_WRLCK);
        EXPECT_EQ(states(looked_at()), std::vector<JournalState>{});
    }
    {
        const LockHolder writer(dir / journal, F_WRLCK);
        EXPECT_EQ(states(looked_at()), std::vector<JournalState>{JournalState::live});
    }
    // An empty journal just made, not yet locked, by a change that holds the stock's lock.
    {
        const LockHolder change(stock(), F_WRLCK);
        write_bytes(dir / ".book.journal-Zz9Yy8", {});
        EXPECT_EQ(states(looked_at()), std::vector<JournalState>{});
    }
    EXPECT_EQ(states(looked_at()),
              (std::vector<JournalState>{JournalState::torn, JournalState::half_written}));
    // A journal that its change removes once judged (the change ended meanwhile) is none.
    {
        int stock_asked = 0;
        const ScopedSeam seam([&](FileCall call, int fd, std::string_view) {
            if (call == FileCall::get_lock && descriptor_names(fd, "book") && ++stock_asked == 2) {
                fs::remove(dir / ".book.journal-Zz9Yy8");
            }
            return SeamAnswer{};
        });
        EXPECT_EQ(states(looked_at()), std::vector<JournalState>{JournalState::half_written});
    }
}

TEST_F(StockJournalTest, ATornJournalIsNeverApplied) {
    const Bytes half_written = with_record(kStock, torn(kNew, kOld, kBeforeTheEnd));
    const std::vector<std::pair<const char*, std::function<void(Bytes&)>>> damages = {
        {"a byte changed", [](Bytes& journal) { journal[20] ^= 1; }},
        {"cut short", [](Bytes& journal) { journal.resize(journal.size() - 1); }},
        {"empty", [](Bytes& journal) { journal.clear(); }},
    };
    for (const auto& [name, damage] : damages) {
        SCOPED_TRACE(name);
        leave_journal();
        const fs::path journal = dir / journals().front();
        Bytes bytes = read_bytes(journal);
        damage(bytes);
        write_bytes(journal, bytes);
        write_bytes(stock(), half_written);
        EXPECT_FALSE(next_lock());
        EXPECT_EQ(read_bytes(stock()), half_written);
        EXPECT_EQ(journals(), std::vector<std::string>{});
    }
}

// Another stock in the same folder has journals of its own name: this one's are not its.
TEST_F(StockJournalTest, AnotherStocksLockLeavesTheJournalAlone) {
    leave_journal();
    const Bytes half_written = with_record(kStock, torn(kNew, kOld, kBeforeTheEnd));
    write_bytes(stock(), half_written);
    write_bytes(dir / "book2", half_written);
    StockLock other;
    EXPECT_FALSE(other.acquire((dir / "book2").string(), WhenAbsent::fail));
    EXPECT_FALSE(other.release());
    EXPECT_EQ(read_bytes(dir / "book2"), half_written);
    EXPECT_EQ(journals().size(), 1u);
    EXPECT_FALSE(next_lock());
    EXPECT_EQ(read_bytes(stock()), kStock);
}

// A journal whose writer still holds it is a live change's: judged only once it is dead.
TEST_F(StockJournalTest, ALiveJournalIsLeftAlone) {
    leave_journal();
    const Bytes half_written = with_record(kStock, torn(kNew, kOld, kBeforeTheEnd));
    write_bytes(stock(), half_written);
    const int held = ::open((dir / journals().front()).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    struct flock whole{};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &whole), 0);
    EXPECT_FALSE(next_lock());
    EXPECT_EQ(read_bytes(stock()), half_written);
    EXPECT_EQ(journals().size(), 1u);
    ::close(held);
    EXPECT_FALSE(next_lock());
    EXPECT_EQ(read_bytes(stock()), kStock);
}

// Buy over a cut record at the end writes in place too: its journal puts the cut record back
// and cuts the stock back to where it ended.
TEST_F(StockJournalTest, ACutRecordWrittenOverIsPutBackAndTheStockCutBack) {
    const Bytes cut(kStock.begin(), kStock.begin() + static_cast<std::ptrdiff_t>(kAt + 30));
    write_bytes(stock(), cut);
    RecordWriteResult result;
    {
        const ScopedSeam seam([](FileCall call, int fd, std::string_view) {
            return (is_write(call) || call == FileCall::ftruncate) && descriptor_names(fd, "book")
                       ? SeamAnswer{EIO}
                       : SeamAnswer{};
        });
        result = write_under_lock(stock(), WhenAbsent::fail, [&](const StockLock& lock) {
            return append_record(lock, from_bytes(exact(kNew)));
        });
    }
    ASSERT_EQ(result.error.left, LeftBehind::half_written_record);
    ASSERT_EQ(journals().size(), 1u);
    // Of the new record's two sectors, the first went out (the file has not grown), or the
    // second (it grew by it).
    const Bytes records(kStock.begin(), kStock.begin() + static_cast<std::ptrdiff_t>(kAt));
    const Bytes cut_record(kOld.begin(), kOld.begin() + 30);
    for (const Bytes& found :
         {joined({records, Bytes(kNew.begin(), kNew.begin() + kBeforeTheEnd),
                  Bytes(cut_record.begin() + kBeforeTheEnd, cut_record.end())}),
          joined({records, Bytes(cut_record.begin(), cut_record.begin() + kBeforeTheEnd),
                  Bytes(kNew.begin() + kBeforeTheEnd, kNew.end())})}) {
        if (journals().empty()) {
            write_bytes(stock(), cut);
            {
                const ScopedSeam seam([](FileCall call, int fd, std::string_view) {
                    return (is_write(call) || call == FileCall::ftruncate) &&
                                   descriptor_names(fd, "book")
                               ? SeamAnswer{EIO}
                               : SeamAnswer{};
                });
                result = write_under_lock(stock(), WhenAbsent::fail, [&](const StockLock& lock) {
                    return append_record(lock, from_bytes(exact(kNew)));
                });
            }
            ASSERT_EQ(journals().size(), 1u);
        }
        write_bytes(stock(), found);
        EXPECT_FALSE(next_lock());
        EXPECT_EQ(read_bytes(stock()), cut);
        EXPECT_EQ(journals(), std::vector<std::string>{});
    }
}

TEST_F(StockJournalTest, AFailedPutBackKeepsTheJournalAndRefusesTheChange) {
    leave_journal();
    const Bytes half_written = with_record(kStock, torn(kNew, kOld, kBeforeTheEnd));
    write_bytes(stock(), half_written);
    for (const FileCall failing : {FileCall::pwrite, FileCall::fdatasync}) {
        SCOPED_TRACE(std::string(file_call_name(failing)));
        StockError failure;
        {
            const ScopedSeam seam([failing](FileCall call, int, std::string_view) {
                return call == failing ? SeamAnswer{EIO} : SeamAnswer{};
            });
            failure = next_lock();
        }
        EXPECT_EQ(failure.step, StockStep::restoring_record);
        EXPECT_EQ(failure.error, std::errc::io_error);
        EXPECT_EQ(journals().size(), 1u);
    }
    EXPECT_FALSE(next_lock());
    EXPECT_EQ(read_bytes(stock()), kStock);
    EXPECT_EQ(journals(), std::vector<std::string>{});
}

// Whoever may change the stock may put its record back: the journal has the stock's group
// and permission bits. A journal of anyone else's is never trusted.
TEST_F(StockJournalTest, AJournalIsTrustedOnlyFromThoseWhoMayChangeTheStock) {
    if (!running_as_root()) {
        GTEST_SKIP() << "needs root to give files to other users and groups";
    }
    constexpr gid_t kShop = 4242;
    const Bytes half_written = with_record(kStock, torn(kNew, kOld, kBeforeTheEnd));
    struct Case {
        const char* name;
        unsigned stock_mode;
        uid_t journal_owner;
        unsigned folder_mode;
        bool put_back;
    };
    // The shop's folder belongs to its group, which may write into it.
    ASSERT_EQ(::chown(dir.path().c_str(), 0, kShop), 0);
    const std::vector<Case> cases = {
        {"the shop's group may write the stock", 0660, kNobody, 0775, true},
        {"the shop's group may only read it", 0640, kNobody, 0775, false},
        {"in a folder anyone may write into", 0660, kNobody, 01777, false},
        {"the stock's owner's", 0640, 1, 0775, true},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        ASSERT_EQ(::chmod(dir.path().c_str(), 0775), 0);
        write_bytes(stock(), kStock);
        ASSERT_EQ(::chown(stock().c_str(), 1, kShop), 0);
        ASSERT_EQ(::chmod(stock().c_str(), each.stock_mode), 0);
        leave_journal();
        const fs::path journal = dir / journals().front();
        struct stat made{};
        ASSERT_EQ(::stat(journal.c_str(), &made), 0);
        EXPECT_EQ(made.st_gid, kShop);
        EXPECT_EQ(made.st_mode & 07777, each.stock_mode);
        ASSERT_EQ(::chown(journal.c_str(), each.journal_owner, kShop), 0);
        ASSERT_EQ(::chmod(dir.path().c_str(), each.folder_mode), 0);
        write_bytes(stock(), half_written);
        // As another user of the shop's group, who may write the stock where it is 0660.
        const int status = run_as_user(2, 2, {kShop}, [&] { return next_lock() ? 1 : 0; });
        if (each.stock_mode == 0660) {
            EXPECT_EQ(status, 0);
        }
        EXPECT_FALSE(next_lock());
        EXPECT_EQ(read_bytes(stock()), each.put_back ? kStock : half_written);
        EXPECT_EQ(journals().size(), each.put_back ? 0u : 1u);
        for (const std::string& name : journals()) {
            fs::remove(dir / name);
        }
    }
}

}  // namespace
}  // namespace bookshop::testing
