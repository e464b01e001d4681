// One program on stock files a shop meets: a cut record, a write-protected or unreadable
// file, another owner, a link, one planted by another user, a leftover new file, a FIFO, a
// search word longer than a field.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/named_row.h"
#include "tests/support/program_run.h"
#include "tests/support/stock_bytes.h"
#include "tests/support/trace_reading.h"

namespace bookshop::testing {
namespace {

using testing::PrintTo;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Each StockCase row prepares a stock in a scratch folder, runs the program once with the keys of
// one or more operations, and then checks both the console text and what is on disk. Three
// functions build the tables of rows, and a single parameterised test body takes every row through
// the same steps. The rows share a few records, and the expected files are joined from the same
// records as the prepared ones. The read-only file system needs a mount, so it has a test of its
// own that works in a forked child.
constexpr uid_t kDaemon = 1;
constexpr gid_t kShopGroup = 4242;  // a group only the shop's files and users have

// The operations look for "x", the middle record, so a wrong offset would damage a neighbour.
// Deleting it from kStock leaves kFirst and kLast; modifying it gives kFirst, kBought, kLast.
const Bytes kFirst = record_bytes("first", "au", 1);
const Bytes kGone = record_bytes("x", "au", 2);
const Bytes kLast = record_bytes("last", "au", 3);
const Bytes kStock = joined({kFirst, kGone, kLast});
const Bytes kBought = record_bytes("new", "by", 5);

// The keys of each operation after the menu, up to where the run ends.
const std::string kBuy = "1\nnew by 5\n n\n";          // status 0
const std::string kShowAll = "2\nn\n";                 // status 1
const std::string kCheckX = "3\nx\n\nn\n";             // status 0 (one wait when x is found)
// The new details are the ones kBuy types, so kBought is the expected record after either
// operation.
const std::string kModifyX = "4\nx\n\nnew by 5\nn\n";  // status 0
const std::string kDeleteX = "5\nx\n ";                // status 3 at the next menu

// The rows fill these fields by position, so a new field belongs at the end with a default, as
// gives_files_away has, or every row must change.
struct StockCase {
    const char* name;
    std::function<void(const fs::path& dir)> prepare;
    std::string keys;
    // Empty means the program runs as the user who runs the tests.
    std::optional<RunAs> run_as;
    std::vector<std::string> printed;      // each must appear on the console
    std::vector<std::string> not_printed;  // none may
    // Called in the test's own process after the run, so under root it can read a stock that the
    // program's user could not.
    std::function<void(const fs::path& dir)> check;
    bool gives_files_away = false;  // prepare makes files of other owners, which only root may
};

class StockSafety : public ::testing::TestWithParam<StockCase> {};

TEST_P(StockSafety, TheStockIsKeptAndTheConsoleSaysWhatHappened) {
    const StockCase& row = GetParam();
    // Rows with run_as need root anyway, so they may give files away in prepare without setting
    // gives_files_away, as OtherOwnerSharedGroup does.
    if (row.run_as && ::geteuid() != 0) {
        GTEST_SKIP() << "needs root to run the program as another user";
    }
    if (row.gives_files_away && ::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give the stock to another owner";
    }
    ScratchDir dir;
    // This has to come before prepare: plant_link sets the mode to 01777, and setting 0777
    // afterwards would take away the sticky bit its rows depend on.
    fs::permissions(dir.path(), fs::perms(0777));  // another user writes its trace here
    // An empty reason means the run can go ahead; a row without run_as gets one without asking.
    if (const std::string reason = row.run_as ? cannot_run_as(*row.run_as, dir.path()) : "";
        !reason.empty()) {
        GTEST_SKIP() << reason;
    }
    row.prepare(dir.path());
    RunOptions options;
    options.run_as = row.run_as;
    const RunResult run = run_bookshop(dir.path(), kToMenu + row.keys, options);
    // With this status the program never ran as the intended user, so the checks below would say
    // nothing about it.
    ASSERT_NE(run.status, 125) << "could not become the other user";
    const TraceLines lines = run.trace_lines();
    // The whole run is searched, opening screens and menus included, so a text in not_printed must
    // be one that no ordinary screen shows.
    const std::string printed = printed_text(lines, 0, lines.size());
    // The texts are looked for one by one and their order is not checked. A row that cares about
    // order joins them into one text, as the listings do with shown(...) + shown(...).
    for (const std::string& text : row.printed) {
        EXPECT_NE(printed.find(text), std::string::npos) << text << " not in:\n" << printed;
    }
    for (const std::string& text : row.not_printed) {
        EXPECT_EQ(printed.find(text), std::string::npos) << text << " in:\n" << printed;
    }
    row.check(dir.path());
}

// Compares the whole file, so a stray byte at the end or a damaged neighbour fails as well as a
// change that was not made.
void stock_is(const fs::path& dir, const Bytes& expected) {
    EXPECT_EQ(read_bytes(dir / "book"), expected);
}

// The mode is set by chmod because the umask would trim it at creation: with a umask of 022, 0666
// would become 0644. ASSERT_EQ returns from this helper only; the calling test goes on, already
// marked as failed.
void write_owned(const fs::path& path, const Bytes& bytes, uid_t owner, gid_t group,
                 unsigned mode) {
    write_bytes(path, bytes);
    ASSERT_EQ(::chown(path.c_str(), owner, group), 0);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// Makes `dir` a folder anyone may write into and only owners may remove from (as /tmp is), and
// "book" there a symbolic link to `target` owned by `owner`.
void plant_link(const fs::path& dir, const std::string& target, uid_t owner) {
    ASSERT_EQ(::chmod(dir.c_str(), 01777), 0);
    fs::create_symlink(target, dir / "book");
    // lchown changes the link itself. chown would follow it, and would fail where the target does
    // not exist, as with "made-by-root".
    ASSERT_EQ(::lchown((dir / "book").c_str(), owner, kNoGroup), 0);
}

// stat follows a symbolic link, so this describes the file that the name leads to.
void owned_by(const fs::path& path, uid_t owner, gid_t group, unsigned mode) {
    struct stat status{};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, owner);
    EXPECT_EQ(status.st_gid, group);
    // st_mode also holds the file's type: a regular file with 0640 reads as 0100640, and the mask
    // leaves 0640.
    EXPECT_EQ(status.st_mode & 07777, mode);
}

// The two differ only in the extra group. On a stock of kDaemon and kShopGroup with 0660,
// kShopMember may read and write through the group, while kAnotherUser may do neither.
const RunAs kAnotherUser{kNobody, kNoGroup, {}};
const RunAs kShopMember{kNobody, kNoGroup, {kShopGroup}};

// Rows add the expected reason to this. Alone in not_printed, it rules out the message whatever
// the reason.
const std::string kNotReadable = "Stock file not readable: ";
// What a Delete that died part-way leaves beside the stock.
const char* const kLeftover = ".book.new-Dead01";

std::vector<StockCase> cut_record_and_protection() {
    // Root's file with 0644 can be read but not written by kAnotherUser. The folder is open to
    // all, so a new file could still be renamed over the stock; the rows require the file's own
    // protection to count.
    const auto protected_stock = [](const fs::path& dir) {
        write_owned(dir / "book", kStock, 0, 0, 0644);
    };
    // The owner is checked along with the bytes, since a replacement made by the other user would
    // hold the same stock but belong to kNobody.
    const auto unchanged_protected = [](const fs::path& dir) {
        stock_is(dir, kStock);
        owned_by(dir / "book", 0, 0, 0644);
    };
    // With no permission bits the program's user cannot open the stock, while the check, running
    // as root, still can.
    const auto unreadable = [](const fs::path& dir) {
        write_owned(dir / "book", kStock, 0, 0, 0000);
    };
    // In the first row the 16 bytes after kFirst are shorter than even the 20-byte title field.
    // Buy has to drop them and put its record right after kFirst; appended behind them, it would
    // be misaligned for every later read. The Check and Modify rows have one Enter fewer than
    // kCheckX and kModifyX, because with no record found there is no wait to answer.
    return {
        {"CutRecordThenBuy",
         [](const fs::path& dir) { write_bytes(dir / "book", joined({kFirst, Bytes(16, 'X')})); },
         "1\nnew by 5\n y\n" + kShowAll,
         std::nullopt,
         {shown("first", "au", 1) + shown("new", "by", 5)},
         {"not saved"},
         [](const fs::path& dir) { stock_is(dir, joined({kFirst, kBought})); }},
        {"WriteProtectedBuy",
         protected_stock,
         kBuy,
         kAnotherUser,
         {"\n\t\tRecord not saved: Permission denied\n"},
         {},
         unchanged_protected},
        {"WriteProtectedModify",
         protected_stock,
         kModifyX,
         kAnotherUser,
         {"\n\t\tRecord not saved: Permission denied\n"},
         {},
         unchanged_protected},
        {"WriteProtectedDelete",
         protected_stock,
         kDeleteX,
         kAnotherUser,
         {"\n\tNothing deleted: opening book: Permission denied\n"},
         {},
         unchanged_protected},
        {"WriteProtectedShowAllStillLists",
         protected_stock,
         kShowAll,
         kAnotherUser,
         {shown("first", "au", 1) + shown("x", "au", 2) + shown("last", "au", 3)},
         {kNotReadable},
         unchanged_protected},
        {"UnreadableShowAll",
         unreadable,
         kShowAll,
         kAnotherUser,
         {kNotReadable + "Permission denied\n"},
         {},
         [](const fs::path& dir) { stock_is(dir, kStock); }},
        {"UnreadableCheck",
         unreadable,
         "3\nx\nn\n",
         kAnotherUser,
         {kNotReadable + "Permission denied\n"},
         {},
         [](const fs::path& dir) { stock_is(dir, kStock); }},
        {"UnreadableModify",
         unreadable,
         "4\nx\nn\n",
         kAnotherUser,
         {kNotReadable + "Permission denied\n"},
         {},
         [](const fs::path& dir) { stock_is(dir, kStock); }},
        {"AbsentStockIsAnEmptyOne",
         [](const fs::path&) {},
         "3\nx\nn\n",
         kAnotherUser,
         {},
         {kNotReadable},
         [](const fs::path& dir) { stock_is(dir, {}); }},
    };
}

// A Delete here puts a new file in the place of the old one, so these rows look at what a
// replacement can lose: owner, group, bits, the symbolic link and other hard links. The rest deal
// with new files left by changes that never finished.
std::vector<StockCase> owners_links_and_leftovers() {
    // The checks capture this by value because they run long after this function has returned.
    const Bytes kept = joined({kFirst, kLast});
    return {
        {"RootKeepsTheOwnerGroupAndBits",
         [](const fs::path& dir) { write_owned(dir / "book", kStock, kDaemon, kShopGroup, 0640); },
         kDeleteX,
         std::nullopt,
         {},
         {"Nothing deleted"},
         [kept](const fs::path& dir) {
             stock_is(dir, kept);
             // The program runs as root here, so a new file would belong to root unless its owner
             // and group were set again.
             owned_by(dir / "book", kDaemon, kShopGroup, 0640);
         },
         true},
        {"OtherOwnerSharedGroup",
         [](const fs::path& dir) { write_owned(dir / "book", kStock, kDaemon, kShopGroup, 0660); },
         kDeleteX,
         kShopMember,
         {},
         {"Nothing deleted"},
         [kept](const fs::path& dir) {
             stock_is(dir, kept);
             // Only root may give a file away: the group and the bits are what keep the
             // stock the shop's.
             owned_by(dir / "book", kNobody, kShopGroup, 0660);
         }},
        {"GroupThatCannotBeKept",
         [](const fs::path& dir) { write_owned(dir / "book", kStock, kDaemon, kShopGroup, 0666); },
         kDeleteX,
         kAnotherUser,
         {"\n\tNothing deleted: giving the new stock file the group of book: Operation not "
          "permitted\n"},
         {},
         [](const fs::path& dir) {
             stock_is(dir, kStock);
             owned_by(dir / "book", kDaemon, kShopGroup, 0666);
             // The bits 0666 let anyone open the stock, so the change fails only when the group is
             // to be set, after the new file was made. The full list of names shows that the new
             // file was removed again.
             EXPECT_EQ(names_in(dir), (std::vector<std::string>{"book", "trace.txt"}));
         }},
        {"SymbolicLink",
         [](const fs::path& dir) {
             fs::create_directory(dir / "shared");
             write_bytes(dir / "shared" / "book", kStock);
             // The target is relative to the link's own folder, so it leads to dir/shared/book.
             fs::create_symlink("shared/book", dir / "book");
         },
         "1\nnew by 5\n y\n" + kDeleteX,
         std::nullopt,
         {},
         {"not saved", "Nothing deleted"},
         [kept](const fs::path& dir) {
             // Renaming a new file over the name "book" would put a regular file in the link's
             // place and leave shared/book as it was.
             EXPECT_TRUE(fs::is_symlink(dir / "book"));
             // Buy comes first and appends, then Delete takes out the middle: kFirst, kGone,
             // kLast, kBought becomes kFirst, kLast, kBought.
             EXPECT_EQ(read_bytes(dir / "shared" / "book"), joined({kept, kBought}));
             EXPECT_EQ(names_in(dir), (std::vector<std::string>{"book", "shared", "trace.txt"}));
             EXPECT_EQ(names_in(dir / "shared"), std::vector<std::string>{"book"});
         }},
        {"PlantedLinkIsNotFollowed",
         [](const fs::path& dir) {
             // The link is kNobody's, while both the folder and the running program are root's. In
             // a sticky folder that anyone may write, the rule follows a link only if its owner is
             // the follower or the folder's owner.
             plant_link(dir, "victim", kNobody);
             write_bytes(dir / "victim", kStock);
         },
         "1\nnew by 5\n y\n" + kShowAll,
         std::nullopt,
         {"Record not saved: another user's symbolic link in a world-writable sticky folder, not "
          "followed (the protected-symlinks rule)",
          "Stock file not readable: another user's symbolic link"},
         {},
         [](const fs::path& dir) { EXPECT_EQ(read_bytes(dir / "victim"), kStock); },
         true},
        {"PlantedLinkToNothingMakesNothing",
         [](const fs::path& dir) { plant_link(dir, "made-by-root", kNobody); },
         kDeleteX,
         std::nullopt,
         {"Nothing deleted: opening book: another user's symbolic link"},
         {},
         [](const fs::path& dir) { EXPECT_FALSE(fs::exists(dir / "made-by-root")); },
         true},
        {"LinkOfTheFoldersOwnerIsFollowed",
         [](const fs::path& dir) {
             plant_link(dir, "victim", kNobody);
             // Now the link's owner is the folder's owner too, which is enough for the link to be
             // followed; nothing else differs from the planted link above.
             ASSERT_EQ(::chown(dir.c_str(), kNobody, kNoGroup), 0);
             write_bytes(dir / "victim", kStock);
         },
         kDeleteX,
         std::nullopt,
         {},
         {"Nothing deleted", "protected-symlinks"},
         [kept](const fs::path& dir) { EXPECT_EQ(read_bytes(dir / "victim"), kept); },
         true},
        {"HardLinkedStock",
         [](const fs::path& dir) {
             write_bytes(dir / "book", kStock);
             ASSERT_EQ(::link((dir / "book").c_str(), (dir / "other-shop").c_str()), 0);
         },
         kDeleteX,
         std::nullopt,
         {"\n\tNothing deleted: book has 2 names (hard links); a rewrite would split them\n"},
         {},
         [](const fs::path& dir) {
             stock_is(dir, kStock);
             EXPECT_EQ(read_bytes(dir / "other-shop"), kStock);
             // Equal bytes alone would not show that the names still share one file, since two
             // separate copies would pass too.
             EXPECT_EQ(fs::hard_link_count(dir / "book"), 2u);
         }},
        {"LeftoverThatIsAPrefix",
         [](const fs::path& dir) {
             write_bytes(dir / "book", kStock);
             // kFirst is how kStock begins, so this leftover holds nothing that the stock lacks
             // and can go without a word.
             write_bytes(dir / kLeftover, kFirst);
         },
         kDeleteX,
         std::nullopt,
         {},
         {"leftover", "Nothing deleted"},
         [kept](const fs::path& dir) {
             stock_is(dir, kept);
             EXPECT_EQ(names_in(dir), (std::vector<std::string>{"book", "trace.txt"}));
         }},
        {"DeadChangesFileIsRolledBack",
         [](const fs::path& dir) {
             write_bytes(dir / "book", kStock);
             // Here the leftover holds kBought, which the stock does not. The stock is complete,
             // so it is the one that counts: the result is kFirst and kLast, with no trace of
             // kBought.
             write_bytes(dir / kLeftover, joined({kFirst, kBought}));
         },
         kDeleteX,
         std::nullopt,
         {},
         {"leftover", "Nothing deleted"},
         [kept](const fs::path& dir) {
             stock_is(dir, kept);
             EXPECT_EQ(names_in(dir), (std::vector<std::string>{"book", "trace.txt"}));
         }},
        // Every change of the stock removes what dead changes left, Buy and Modify too.
        {"DeadChangesFileGoesWithBuy",
         [](const fs::path& dir) {
             write_bytes(dir / "book", kStock);
             write_bytes(dir / kLeftover, kStock);
         },
         kBuy,
         std::nullopt,
         {},
         {"leftover", "Record not saved"},
         [](const fs::path& dir) {
             // The stock and the leftover hold the same three records, so a leftover merged in by
             // mistake would show as more than four records.
             stock_is(dir, joined({kStock, kBought}));
             EXPECT_EQ(names_in(dir), (std::vector<std::string>{"book", "trace.txt"}));
         }},
        {"DeadChangesFileGoesWithModify",
         [](const fs::path& dir) {
             write_bytes(dir / "book", kStock);
             write_bytes(dir / kLeftover, kStock);
         },
         kModifyX,
         std::nullopt,
         {},
         {"leftover", "Record not saved"},
         [](const fs::path& dir) {
             stock_is(dir, joined({kFirst, kBought, kLast}));
             EXPECT_EQ(names_in(dir), (std::vector<std::string>{"book", "trace.txt"}));
         }},
        {"MissingStocksLeftoverIsKeptAndSaidByBuy",
         [](const fs::path& dir) { write_bytes(dir / kLeftover, kStock); },
         kBuy,
         std::nullopt,
         {"\n\t\tA leftover of an earlier change was kept as book.leftover-1\n"},
         {"Record not saved"},
         [](const fs::path& dir) {
             // With no stock beside it, the leftover may be the only copy of the records, so it is
             // kept under a visible name. Its records are not merged: the new stock holds the
             // bought one alone.
             stock_is(dir, kBought);
             EXPECT_EQ(read_bytes(dir / "book.leftover-1"), kStock);
             EXPECT_EQ(names_in(dir),
                       (std::vector<std::string>{"book", "book.leftover-1", "trace.txt"}));
         }},
        // The menu makes an empty stock where there was none: the leftover is kept all the same.
        {"MissingStocksLeftoverIsKeptAndSaid",
         [](const fs::path& dir) { write_bytes(dir / kLeftover, joined({kFirst, kBought})); },
         kDeleteX,
         std::nullopt,
         {"\n\tA leftover of an earlier change was kept as book.leftover-1\n"},
         {"Nothing deleted"},
         [](const fs::path& dir) {
             stock_is(dir, {});
             EXPECT_EQ(read_bytes(dir / "book.leftover-1"), joined({kFirst, kBought}));
             EXPECT_EQ(names_in(dir),
                       (std::vector<std::string>{"book", "book.leftover-1", "trace.txt"}));
         }},
        {"AnotherUsersPlantedFileIsLeftAlone",
         [](const fs::path& dir) {
             write_bytes(dir / "book", kStock);
             // Name and bytes are those of DeadChangesFileIsRolledBack; only the owner differs.
             // That decides that the file is neither used nor removed, even though root could do
             // both.
             write_owned(dir / kLeftover, joined({kFirst, kBought}), kNobody, kNoGroup, 0666);
         },
         kDeleteX,
         std::nullopt,
         {},
         {"leftover", "Nothing deleted"},
         [kept](const fs::path& dir) {
             stock_is(dir, kept);
             owned_by(dir / kLeftover, kNobody, kNoGroup, 0666);
             EXPECT_EQ(read_bytes(dir / kLeftover), joined({kFirst, kBought}));
         },
         true},
    };
}

// Opening a FIFO for reading normally waits until someone opens it for writing, so an operation
// that did not refuse it could hang. Each of the five operations therefore has a row of its own.
std::vector<StockCase> fifo_and_long_words() {
    const auto fifo = [](const fs::path& dir) {
        ASSERT_EQ(::mkfifo((dir / "book").c_str(), 0666), 0);
    };
    // Looks at the type without opening the file, since reading a FIFO that has no writer would
    // block the test.
    const auto still_fifo = [](const fs::path& dir) {
        EXPECT_EQ(fs::status(dir / "book").type(), fs::file_type::fifo);
    };
    // Nineteen letters and a zero byte just fill the 20-byte title field. The longer word has 22
    // letters and, cut to the field's size, would equal this title, so a search that cut it would
    // find, change or delete a book nobody asked for.
    const std::string nineteen = "abcdefghijklmnopqrs";
    const std::string longer = nineteen + "ZZZ";
    const auto nineteen_stock = [nineteen](const fs::path& dir) {
        write_bytes(dir / "book", joined({kFirst, record_bytes(nineteen, "au", 4)}));
    };
    const auto nineteen_kept = [nineteen](const fs::path& dir) {
        stock_is(dir, joined({kFirst, record_bytes(nineteen, "au", 4)}));
    };
    // A title field filled to its 20 bytes, with no zero byte, as another program may write.
    Bytes full_field = kFirst;
    // The title is the record's first field, so filling starts at its first byte. The row expects
    // a line end right after the twentieth "w", which fails if printing runs on into the next
    // field.
    std::fill_n(full_field.begin(), 20, 'w');
    return {
        {"FifoBuy",
         fifo,
         kBuy,
         std::nullopt,
         {"Record not saved: not a regular file"},
         {},
         still_fifo},
        {"FifoShowAll",
         fifo,
         kShowAll,
         std::nullopt,
         {kNotReadable + "not a regular file"},
         {},
         still_fifo},
        {"FifoCheck",
         fifo,
         "3\nx\nn\n",
         std::nullopt,
         {kNotReadable + "not a regular file"},
         {},
         still_fifo},
        {"FifoModify",
         fifo,
         "4\nx\nn\n",
         std::nullopt,
         {kNotReadable + "not a regular file"},
         {},
         still_fifo},
        {"FifoDelete",
         fifo,
         kDeleteX,
         std::nullopt,
         {"Nothing deleted: opening book: not a regular file"},
         {},
         still_fifo},
        {"LongWordDeletesNothing",
         nineteen_stock,
         "5\n" + longer + "\n ",
         std::nullopt,
         {},
         {},
         nineteen_kept},
        {"LongWordChecksNothing",
         nineteen_stock,
         "3\n" + longer + "\nn\n",
         std::nullopt,
         {},
         {"Name     :" + nineteen},
         nineteen_kept},
        {"LongWordModifiesNothing",
         nineteen_stock,
         "4\n" + longer + "\nn\n",
         std::nullopt,
         {},
         {"Name     :" + nineteen},
         nineteen_kept},
        {"FullFieldMatchesItsTwentyCharacters",
         [full_field](const fs::path& dir) { write_bytes(dir / "book", full_field); },
         "3\n" + std::string(20, 'w') + "\n\nn\n",
         std::nullopt,
         {"Name     :" + std::string(20, 'w') + "\n"},
         {},
         [full_field](const fs::path& dir) { stock_is(dir, full_field); }},
    };
}

// The row's name becomes part of the test's name, so GoogleTest needs it to be unique within its
// table and made of letters and digits only.
INSTANTIATE_TEST_SUITE_P(CutRecordAndProtection, StockSafety,
                         ::testing::ValuesIn(cut_record_and_protection()),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(OwnersLinksAndLeftovers, StockSafety,
                         ::testing::ValuesIn(owners_links_and_leftovers()),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(FifoAndLongWords, StockSafety, ::testing::ValuesIn(fifo_and_long_words()),
                         [](const auto& info) { return std::string(info.param.name); });

// The printed text of a run whose trace went to its standard output.
std::string printed_by(const RunResult& run) {
    const TraceLines lines = lines_of(run.out);
    return printed_text(lines, 0, lines.size());
}

// A file system mounted read-only, in a mount namespace of a child's own (only root, and
// only where the system lets it make one: the test is skipped elsewhere).
TEST(StockSafety, AReadOnlyFileSystemIsSaidSoAndShowAllStillLists) {
    ScratchDir dir;
    const fs::path mounted = dir / "ro";
    fs::create_directory(mounted);
    // The child's exit status otherwise counts failed checks, from 0 to 4, so this value must stay
    // outside that range.
    constexpr int kNoMount = 77;
    const pid_t child = ::fork();
    if (child == 0) {
        // The order matters: the child first gets its own mount namespace, then makes all mounts
        // in it private so that nothing spreads back to the system's, and only then mounts the
        // tmpfs.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("none", mounted.c_str(), "tmpfs", 0, nullptr) != 0) {
            ::_exit(kNoMount);
        }
        // The stock has to be written before the remount below, after which nothing can be written
        // there.
        write_bytes(mounted / "book", kStock);
        if (::mount(nullptr, mounted.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            ::_exit(kNoMount);
        }
        RunOptions options;
        options.trace = false;  // nothing can be written there: the trace goes to a pipe
        options.env["BOOKSHOP_TRACE"] = "/dev/stdout";
        const std::string deleted = printed_by(run_bookshop(mounted, kToMenu + kDeleteX, options));
        const std::string bought = printed_by(run_bookshop(mounted, kToMenu + kBuy, options));
        const std::string listed = printed_by(run_bookshop(mounted, kToMenu + kShowAll, options));
        // The failures are counted by hand because GoogleTest's results in the child are lost to
        // the parent; only the exit status gets across. ::_exit runs no destructors, so the
        // child's copy of dir does not clean up the folder while the parent still uses it.
        int failures = 0;
        failures += deleted.find("Nothing deleted: opening book: Read-only file system") ==
                    std::string::npos;
        failures += bought.find("Record not saved: Read-only file system") == std::string::npos;
        failures += listed.find(shown("first", "au", 1) + shown("x", "au", 2)) == std::string::npos;
        failures += read_bytes(mounted / "book") != kStock;
        ::_exit(failures);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit status, so this must hold before WEXITSTATUS is read.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kNoMount) {
        GTEST_SKIP() << "no mount namespace here";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "checks that failed";
}

}  // namespace
}  // namespace bookshop::testing
