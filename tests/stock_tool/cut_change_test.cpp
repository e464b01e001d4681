// The journal a change cut short leaves beside the stock, as the tool's commands see it:
// check says what it is and what the next change does with it, list and export show the stock
// as the disk holds it and say once on standard error that a record may be half written,
// repair settles it through the lock the next change takes (and its dry run says it would),
// and a stock that needs nothing is left untouched. Then a Modify killed in the middle of its
// record's write, checked, repaired and checked again.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "records/record_writes.h"
#include "records/stock_lock.h"
#include "tests/records/child_process.h"
#include "tests/stock_tool/change_cases.h"
#include "tests/stock_tool/stock_command.h"
#include "tests/support/file_call_seam.h"
#include "tests/support/lock_holder.h"
#include "tests/support/named_row.h"
#include "tests/support/program_run.h"
#include "tests/support/stock_bytes.h"

namespace bookshop::testing {
namespace {

namespace fs = std::filesystem;
using testing::PrintTo;

// The 98th record of a stock of four blocks, across the first block's end: 22 bytes before
// it, 20 after, as a cut between the two may leave it.
constexpr std::size_t kBeforeTheEnd = 4096 - kAcrossABlock * kBookSize;
const Bytes kStock = numbered_stock(kStockRecords);
const Bytes kOld(kStock.begin() + static_cast<std::ptrdiff_t>(kAcrossABlock * kBookSize),
                 kStock.begin() + static_cast<std::ptrdiff_t>((kAcrossABlock + 1) * kBookSize));
const Bytes kNew = record_bytes("new", "by", 3);

// The record's first `split` bytes from `first`, the rest from `second`.
Bytes torn(const Bytes& first, const Bytes& second, std::size_t split) {
    Bytes record(second);
    std::copy_n(first.begin(), split, record.begin());
    return record;
}

const Bytes kHalfWritten = with_record(kStock, kAcrossABlock, torn(kNew, kOld, kBeforeTheEnd));

std::vector<std::string> journals_in(const fs::path& folder) {
    std::vector<std::string> found;
    for (const std::string& name : sorted_names_in(folder)) {
        if (name.find(".journal-") != std::string::npos) {
            found.push_back(name);
        }
    }
    return found;
}

// A Modify of the 98th record to kNew whose writes to the stock fail for good: its journal,
// dead and whole, stays beside the stock, which is as it was.
std::string leave_journal(const fs::path& folder) {
    write_bytes(folder / "book", kStock);
    RecordWriteResult result;
    {
        const ScopedSeam seam([](FileCall call, int fd, std::string_view) {
            return is_write(call) && descriptor_names(fd, "book") ? SeamAnswer{EIO} : SeamAnswer{};
        });
        result = write_under_lock(stock_in(folder), WhenAbsent::fail, [](const StockLock& lock) {
            return overwrite_record(lock, static_cast<std::int64_t>(kAcrossABlock * kBookSize),
                                    record_at(kStock, kAcrossABlock), record_of("new", "by", 3));
        });
    }
    EXPECT_EQ(result.error.left, LeftBehind::half_written_record);
    const std::vector<std::string> left = journals_in(folder);
    EXPECT_EQ(left.size(), 1u);
    return left.empty() ? "" : left.front();
}

// How the journal lies beside the stock when the commands run.
enum class Lying : std::uint8_t {
    dead,                    // its change ended without removing it
    torn,                    // dead, and one byte of it changed
    held_by_its_writer,      // a running process holds its lock
    under_a_running_change,  // dead, but a running change holds the stock's lock
    of_another_stock,        // under the name of another stock of the folder
    of_another_user,         // dead, but another user's file
    with_two_names,          // dead, but a hard link names it too
};

struct JournalRow {
    const char* name;
    Lying lying;
    Bytes found;  // the stock as the commands find it
    int check_status;
    std::string check_says;   // check's lines before the count ("{journal}": its name)
    std::string readers_err;  // list's and export's standard error
    std::string repair_says;  // repair's lines before its last one
    bool repair_changes;      // whether repair changes something (a dry run then says it would)
    int repair_status;
    Bytes repaired;      // the stock after repair
    bool journal_stays;  // after repair
    int check_after;     // check's status after repair
};

std::string named(std::string text, const std::string& journal) {
    const std::string mark = "{journal}";
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
        text.replace(at, mark.size(), journal);
    }
    return text;
}

const std::string kHalfWrittenWarning =
    "bookshop-stock: book: record 98 may be half written by a change that was cut short; the next "
    "change of the stock puts it back (bookshop-stock repair does it now)\n";
const std::string kUntrusted =
    "a journal that this user's changes do not trust (another user's file, or not a plain one)";

// The tool run as run_stock runs it, but ended after a minute: a command that waits for a
// lock it should never have taken fails the test instead of stopping it.
RunResult run_bounded(const fs::path& dir, const std::vector<std::string>& args) {
    std::vector<std::string> bounded = {"60", BOOKSHOP_STOCK_BINARY};
    bounded.insert(bounded.end(), args.begin(), args.end());
    return run_program("/usr/bin/timeout", bounded, dir, "", stock_options());
}

class CutChange : public ::testing::TestWithParam<JournalRow> {
  protected:
    ScratchDir dir;
    ScratchDir plain;  // the same stock with no journal beside it
};

TEST_P(CutChange, EachCommandSaysWhatTheJournalIsAndRepairSettlesIt) {
    const JournalRow& row = GetParam();
    if (row.lying == Lying::of_another_user && !running_as_root()) {
        GTEST_SKIP() << "needs root to give a journal to another user";
    }
    std::string journal = leave_journal(dir.path());
    ASSERT_FALSE(journal.empty());
    write_bytes(dir / "book", row.found);
    write_bytes(plain / "book", row.found);
    std::unique_ptr<LockHolder> holder;
    switch (row.lying) {
        case Lying::dead:
            break;
        case Lying::torn: {
            Bytes bytes = read_bytes(dir / journal);
            bytes[20] ^= 1;
            write_bytes(dir / journal, bytes);
            break;
        }
        case Lying::held_by_its_writer:
            holder = std::make_unique<LockHolder>(dir / journal, F_WRLCK);
            break;
        case Lying::under_a_running_change:
            holder = std::make_unique<LockHolder>(dir / "book", F_WRLCK);
            break;
        case Lying::of_another_stock: {
            const std::string other = ".book2" + journal.substr(std::string(".book").size());
            fs::rename(dir / journal, dir / other);
            journal = other;
            write_bytes(dir / "book2", kStock);
            break;
        }
        case Lying::of_another_user:
            ASSERT_EQ(::chown((dir / journal).c_str(), kNobody, kNoGroup), 0);
            break;
        case Lying::with_two_names:
            fs::create_hard_link(dir / journal, dir / "kept");
            break;
    }
    const std::vector<std::string> names_before = sorted_names_in(dir.path());

    const RunResult check = run_stock(dir.path(), {"check"});
    EXPECT_EQ(check.out, named(row.check_says, journal) + "book: 390 records\n");
    EXPECT_EQ(check.err, "");
    EXPECT_EQ(check.status, row.check_status);

    // Standard output is the data, as the disk holds it; the warning goes to standard error.
    for (const std::vector<std::string>& reading :
         {std::vector<std::string>{"list"}, std::vector<std::string>{"export"},
          std::vector<std::string>{"export", "--format", "json"}}) {
        SCOPED_TRACE(reading.back());
        const RunResult read = run_stock(dir.path(), reading);
        EXPECT_EQ(read.out, run_stock(plain.path(), reading).out);
        EXPECT_EQ(read.err, row.readers_err);
        EXPECT_EQ(read.status, 0);
    }

    const RunResult dry = run_bounded(dir.path(), {"repair", "--dry-run"});
    EXPECT_EQ(dry.out, named(row.repair_says, journal) + (row.repair_changes
                                                              ? "book: dry run, nothing written\n"
                                                              : "book: nothing to repair\n"));
    EXPECT_EQ(dry.status, row.repair_status);
    EXPECT_EQ(read_bytes(dir / "book"), row.found);
    EXPECT_EQ(sorted_names_in(dir.path()), names_before);

    const RunResult repair = run_bounded(dir.path(), {"repair"});
    EXPECT_EQ(repair.out,
              named(row.repair_says, journal) +
                  (row.repair_changes
                       ? "book: repaired, " +
                             std::string(row.repaired == row.found ? "0 records" : "1 record") +
                             " changed\n"
                       : "book: nothing to repair\n"));
    EXPECT_EQ(repair.err, "");
    EXPECT_EQ(repair.status, row.repair_status);
    EXPECT_EQ(read_bytes(dir / "book"), row.repaired);
    EXPECT_EQ(fs::exists(dir / journal), row.journal_stays);
    if (!row.repair_changes) {
        EXPECT_EQ(sorted_names_in(dir.path()), names_before) << "a stock that needs nothing";
    }

    const RunResult after = run_stock(dir.path(), {"check"});
    EXPECT_EQ(after.status, row.check_after) << after.out;
    holder.reset();
}

const std::string kTornSays = "book: {journal}: a torn journal (cut short or damaged): ";
const std::string kOtherSays =
    "book: {journal}: a journal of another stock's (record 98 holds neither its old nor its new "
    "bytes): ";

INSTANTIATE_TEST_SUITE_P(
    Journals, CutChange,
    ::testing::Values(
        JournalRow{"dead_record_half_written", Lying::dead, kHalfWritten, 1,
                   "book: record 98: may be half written by a change that was cut short; the "
                   "next change of the stock puts it back\n",
                   kHalfWrittenWarning,
                   "book: record 98: half written by a change that was cut short: put back as it "
                   "was\n",
                   true, 0, kStock, false, 0},
        // Whole, old or new: nothing to say; the next change removes the journal quietly.
        JournalRow{"dead_record_new_and_whole", Lying::dead,
                   with_record(kStock, kAcrossABlock, kNew), 0, "", "", "", false, 0,
                   with_record(kStock, kAcrossABlock, kNew), true, 0},
        JournalRow{"dead_record_old_and_whole", Lying::dead, kStock, 0, "", "", "", false, 0,
                   kStock, true, 0},
        // Never applied, even to a record that is part old, part new.
        JournalRow{"torn", Lying::torn, kHalfWritten, 1,
                   kTornSays + "never applied; the next change of the stock removes it\n", "",
                   kTornSays + "removed, never applied\n", true, 0, kHalfWritten, false, 0},
        JournalRow{"held_by_a_running_process", Lying::held_by_its_writer, kHalfWritten, 0, "", "",
                   "", false, 0, kHalfWritten, true, 0},
        JournalRow{"beside_a_stock_a_change_holds", Lying::under_a_running_change, kHalfWritten, 0,
                   "", "", "", false, 0, kHalfWritten, true, 0},
        JournalRow{"another_record_where_its_record_was", Lying::dead,
                   with_record(kStock, kAcrossABlock, record_bytes("other", "by", 4)), 1,
                   kOtherSays + "never applied; the next change of the stock removes it\n", "",
                   kOtherSays + "removed, never applied\n", true, 0,
                   with_record(kStock, kAcrossABlock, record_bytes("other", "by", 4)), false, 0},
        JournalRow{"of_another_stock_in_the_folder", Lying::of_another_stock, kHalfWritten, 0, "",
                   "", "", false, 0, kHalfWritten, true, 0},
        JournalRow{"of_another_user", Lying::of_another_user, kHalfWritten, 1,
                   "book: {journal}: " + kUntrusted + ": never applied, and left as it is\n", "",
                   "book: {journal}: left as it is: " + kUntrusted + "\n", false, 1, kHalfWritten,
                   true, 1},
        JournalRow{"with_two_names", Lying::with_two_names, kHalfWritten, 1,
                   "book: {journal}: " + kUntrusted + ": never applied, and left as it is\n", "",
                   "book: {journal}: left as it is: " + kUntrusted + "\n", false, 1, kHalfWritten,
                   true, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Whether `fd` is open on one of the stock's journals.
bool is_journal(int fd) {
    std::string target(4096, '\0');
    const ssize_t length =
        ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target.data(), target.size());
    return length > 0 && std::string_view(target.data(), static_cast<std::size_t>(length))
                                 .find("/.book.journal-") != std::string_view::npos;
}

// A Modify killed once its journal is on the disk, half-way through writing its record: the
// first 22 bytes written, then SIGKILL as it writes the rest. What is left is what a cut
// between the two blocks leaves, and the tool says so, puts it back, and finds it clean.
TEST(KilledModify, IsSaidByCheckAndListAndPutBackByRepair) {
    ScratchDir dir;
    write_bytes(dir / "book", kStock);
    const pid_t child = ::fork();
    if (child == 0) {
        bool journal_synced = false;
        int record_writes = 0;
        const ScopedSeam killing([&](FileCall call, int fd, std::string_view) {
            if (is_sync(call) && fd >= 0 && is_journal(fd)) {
                journal_synced = true;
            }
            if (call == FileCall::pwrite && descriptor_names(fd, "book")) {
                if (!journal_synced) {
                    ::_exit(3);  // written before its journal was on the disk
                }
                if (++record_writes == 2) {
                    ::raise(SIGKILL);
                }
                return SeamAnswer{0, kBeforeTheEnd};
            }
            return SeamAnswer{};
        });
        static_cast<void>(
            write_under_lock(stock_in(dir.path()), WhenAbsent::fail, [](const StockLock& lock) {
                return overwrite_record(lock, static_cast<std::int64_t>(kAcrossABlock * kBookSize),
                                        record_at(kStock, kAcrossABlock),
                                        record_of("new", "by", 3));
            }));
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the Modify was not killed in the middle of its record: status " << status;
    ASSERT_EQ(read_bytes(dir / "book"), kHalfWritten);
    ASSERT_EQ(journals_in(dir.path()).size(), 1u);

    const RunResult check = run_stock(dir.path(), {"check"});
    EXPECT_EQ(check.out,
              "book: record 98: may be half written by a change that was cut short; the next "
              "change of the stock puts it back\nbook: 390 records\n");
    EXPECT_EQ(check.status, 1);
    const RunResult list = run_stock(dir.path(), {"list"});
    EXPECT_EQ(list.err, kHalfWrittenWarning);
    // Its title from the new record, the rest from the old one.
    const std::string half_written_line =
        "    98  new" + std::string(19, ' ') + "by" + std::string(20, ' ') + "    98\n";
    EXPECT_NE(list.out.find(half_written_line), std::string::npos)
        << "list shows the record as the disk holds it";
    EXPECT_EQ(list.status, 0);

    const RunResult repair = run_stock(dir.path(), {"repair"});
    EXPECT_EQ(repair.out,
              "book: record 98: half written by a change that was cut short: put back as it was\n"
              "book: repaired, 1 record changed\n");
    EXPECT_EQ(repair.status, 0);
    EXPECT_EQ(read_bytes(dir / "book"), kStock);
    EXPECT_EQ(sorted_names_in(dir.path()), std::vector<std::string>{"book"});

    const RunResult again = run_stock(dir.path(), {"check"});
    EXPECT_EQ(again.out, "book: 390 records\n");
    EXPECT_EQ(again.status, 0);
}

}  // namespace
}  // namespace bookshop::testing
