// bookshop-stock import: CSV rows in, checked whole before anything is written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "records/stock_lock.h"

#include "records/book.h"
#include "tests/stock_tool/stock_command.h"
#include "tests/support/named_row.h"
#include "tests/support/program_run.h"
#include "tests/support/stock_bytes.h"

namespace bookshop::testing {
namespace {

using testing::PrintTo;

// The stock every case starts from: one record with stray bytes after its strings, so
// that "unchanged" means byte for byte.
const Bytes kOldRecord = raw_record(std::string("old\0junk", 8), "au", 1);

struct ImportCase {
    const char* name;
    std::string csv;
    std::vector<Bytes> added;  // the records added, when the import is good
    std::string errors = "";   // standard error, when it is not
};

class Import : public ::testing::TestWithParam<ImportCase> {};

TEST_P(Import, AddsEveryGoodRowOrNothingAndListsEachBadRow) {
    const ImportCase& row = GetParam();
    ScratchDir dir;
    write_bytes(dir / "book", kOldRecord);
    write_bytes(dir / "in.csv", Bytes(row.csv.begin(), row.csv.end()));
    const RunResult run = run_stock(dir.path(), {"import", "in.csv"});
    if (row.errors.empty()) {
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, "imported " + std::to_string(row.added.size()) +
                               (row.added.size() == 1 ? " record\n" : " records\n"));
        // The record already there stays byte for byte, its bytes after the zero included.
        std::vector<Bytes> expected = {kOldRecord};
        expected.insert(expected.end(), row.added.begin(), row.added.end());
        EXPECT_EQ(read_bytes(dir / "book"), stock_of(expected));
    } else {
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, row.errors);
        EXPECT_EQ(read_bytes(dir / "book"), kOldRecord);
    }
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"book", "in.csv"}));
}

const std::string kHeader = "title,author,copies\r\n";

INSTANTIATE_TEST_SUITE_P(
    Rows, Import,
    ::testing::Values(
        ImportCase{"crlf",
                   kHeader + "ab,cd,5\r\nef,gh,-1\r\n",
                   {record_bytes("ab", "cd", 5), record_bytes("ef", "gh", -1)}},
        ImportCase{"lf_and_bom_and_no_last_line_end",
                   "\xEF\xBB\xBFtitle,author,copies\nab,cd,5",
                   {record_bytes("ab", "cd", 5)}},
        ImportCase{"header_in_another_order",
                   "copies,author,title\n7,cd,ab\n",
                   {record_bytes("ab", "cd", 7)}},
        ImportCase{"quoted_fields_with_comma_and_quote",
                   kHeader + "\"a,b\",\"say\"\"s\",\"3\"\n",
                   {record_bytes("a,b", "say\"s", 3)}},
        ImportCase{"e_acute_becomes_its_code_page_byte",
                   kHeader + "caf\xC3\xA9,\xC3\xA9mile,2\n",
                   {record_bytes("caf\x82", "\x82mile", 2)}},
        ImportCase{"title_of_19_bytes_and_copies_32767",
                   kHeader + std::string(19, 'x') + ",a,32767\n",
                   {record_bytes(std::string(19, 'x'), "a", 32767)}},
        ImportCase{"header_only", kHeader, {}},
        ImportCase{"empty_file",
                   "",
                   {},
                   "in.csv:1: no header line (title,author,copies)\n"
                   "bookshop-stock: in.csv: 1 bad row; nothing imported\n"},
        ImportCase{"missing_column",
                   "title,author\nab,cd\n",
                   {},
                   "in.csv:1: no column \"copies\"\n"
                   "bookshop-stock: in.csv: 1 bad row; nothing imported\n"},
        ImportCase{"extra_column",
                   "title,author,copies,price\nab,cd,1,9\n",
                   {},
                   "in.csv:1: unknown column \"price\" (the columns are title, author, copies)\n"
                   "bookshop-stock: in.csv: 1 bad row; nothing imported\n"},
        ImportCase{"every_bad_row_with_the_line_it_starts_on",
                   kHeader +
                       "ok,row,1\r\n"
                       "\"line\nbreak\",a,1\r\n" +
                       std::string(20, 'x') +
                       ",a,1\r\n"
                       "a b,c,1\r\n"
                       "euro\xE2\x82\xAC,c,1\r\n"
                       "ab,cd,32768\r\n"
                       "ab,cd,-32769\r\n"
                       "ab,cd,abc\r\n"
                       "ab,cd,\r\n"
                       "ab,cd\r\n"
                       "good,row,2\r\n",
                   {},
                   "in.csv:3: title has a tab, line end or control character\n"
                   "in.csv:5: title is 20 bytes in code page 437 (at most 19)\n"
                   "in.csv:6: title has a blank (the program reads single words)\n"
                   "in.csv:7: title has \"\xE2\x82\xAC\", which code page 437 does not have\n"
                   "in.csv:8: copies 32768 is outside -32768 to 32767\n"
                   "in.csv:9: copies -32769 is outside -32768 to 32767\n"
                   "in.csv:10: copies is not a whole number\n"
                   "in.csv:11: copies is empty\n"
                   "in.csv:12: 2 fields where the header has 3\n"
                   "bookshop-stock: in.csv: 9 bad rows; nothing imported\n"},
        ImportCase{"unclosed_quote",
                   kHeader + "ab,\"cd,1\n",
                   {},
                   "in.csv:2: a quoted field is not closed\n"
                   "bookshop-stock: in.csv: 1 bad row; nothing imported\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImportReplace, MakesTheStockExactlyTheRowsFromStandardInput) {
    ScratchDir dir;
    write_bytes(dir / "book", stock_of({kOldRecord, kOldRecord}));
    const RunResult run =
        run_stock(dir.path(), {"import", "--replace", "-"}, "title,author,copies\nab,cd,5\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "imported 1 record, replacing 2\n");
    EXPECT_EQ(read_bytes(dir / "book"), record_bytes("ab", "cd", 5));

    const RunResult bad = run_stock(dir.path(), {"import", "--replace", "-"}, "title,author\n");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err.substr(0, 17), "standard input:1:");
    EXPECT_EQ(read_bytes(dir / "book"), record_bytes("ab", "cd", 5));
}

// The rows go into the new stock file as they are read: a bad row after a block of good
// ones has been written drops that file, and the stock stays as it was.
TEST(ImportReplace, ABadRowAfterManyGoodOnesLeavesTheStockAndNoFile) {
    ScratchDir dir;
    write_bytes(dir / "book", kOldRecord);
    std::string csv = kHeader;
    for (int i = 0; i < 40000; ++i) {
        csv += "t" + std::to_string(i) + ",au," + std::to_string(i % 100) + "\r\n";
    }
    csv += "bad row,au,1\r\n";
    write_bytes(dir / "in.csv", Bytes(csv.begin(), csv.end()));
    const RunResult run = run_stock(dir.path(), {"import", "--replace", "in.csv"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "in.csv:40002: title has a blank (the program reads single words)\n"
              "bookshop-stock: in.csv: 1 bad row; nothing imported\n");
    EXPECT_EQ(read_bytes(dir / "book"), kOldRecord);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"book", "in.csv"}));
}

TEST(ImportIntoNoStock, CreatesTheStock) {
    ScratchDir dir;
    const RunResult run = run_stock(dir.path(), {"--file", "shop/stock", "import", "-"},
                                    "title,author,copies\nab,cd,5\n");
    EXPECT_EQ(run.status, 2);  // no such directory
    EXPECT_EQ(run.err.rfind("bookshop-stock: shop/stock: ", 0), 0u) << run.err;
    std::filesystem::create_directory(dir / "shop");
    ASSERT_EQ(run_stock(dir.path(), {"--file", "shop/stock", "import", "-"},
                        "title,author,copies\nab,cd,5\n")
                  .status,
              0);
    EXPECT_EQ(read_bytes(dir / "shop" / "stock"), record_bytes("ab", "cd", 5));
}

TEST(ImportAfterACutRecord, DropsTheFragmentSoThatNewRecordsStayAligned) {
    ScratchDir dir;
    Bytes stock = record_bytes("ab", "cd", 1);
    stock.insert(stock.end(), {'x', 'y', 'z'});
    write_bytes(dir / "book", stock);
    const RunResult run = run_stock(dir.path(), {"import", "-"}, "title,author,copies\nef,gh,2\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "bookshop-stock: book: dropped a cut record of 3 bytes at its end\n");
    EXPECT_EQ(read_bytes(dir / "book"),
              stock_of({record_bytes("ab", "cd", 1), record_bytes("ef", "gh", 2)}));
}

// The rows go into the new file after room for the stock's records as they were when the
// import started; when a till changes the stock while the rows are read, they follow its
// records as they are under the lock all the same. Enough rows for several blocks.
TEST(ImportAdding, RowsFollowTheStockAsItIsUnderTheLockWhateverChangedWhileTheyWereRead) {
    struct Change {
        const char* name;
        Bytes before;
        Bytes after;
    };
    const Bytes one = record_bytes("ab", "cd", 1);
    const Bytes two = stock_of({one, record_bytes("ef", "gh", 2)});
    Bytes many;
    for (int i = 0; i < 30000; ++i) {
        const Bytes record = record_bytes("s" + std::to_string(i), "au", 3);
        many.insert(many.end(), record.begin(), record.end());
    }
    Bytes cut = two;
    cut.insert(cut.end(), {'x', 'y'});
    const std::vector<Change> changes = {
        {"unchanged", two, two},
        {"grown", one, many},
        {"shrunk", many, one},
        {"emptied", two, {}},
        {"same size, other records", two, stock_of({one, one})},
        {"grown by a cut record", one, cut},
    };
    std::string csv = kHeader;
    Bytes rows;
    for (int i = 0; i < 30000; ++i) {
        csv += "t" + std::to_string(i) + ",au," + std::to_string(i % 100) + "\r\n";
        const Bytes record =
            record_bytes("t" + std::to_string(i), "au", static_cast<std::int16_t>(i % 100));
        rows.insert(rows.end(), record.begin(), record.end());
    }
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        ScratchDir dir;
        write_bytes(dir / "book", change.before);
        ASSERT_EQ(::mkfifo((dir / "in.csv").c_str(), 0600), 0);
        std::future<RunResult> run = std::async(
            std::launch::async, [&dir] { return run_stock(dir.path(), {"import", "in.csv"}); });
        // Open once the tool has looked at the stock and opened its input.
        const int input = ::open((dir / "in.csv").c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(input, 0);
        write_bytes(dir / "book", change.after);
        ASSERT_EQ(::write(input, csv.data(), csv.size()), static_cast<ssize_t>(csv.size()));
        ::close(input);
        const RunResult done = run.get();
        ASSERT_EQ(done.status, 0) << done.err;
        Bytes expected(change.after.begin(),
                       change.after.end() - static_cast<std::ptrdiff_t>(change.after.size() % 42));
        expected.insert(expected.end(), rows.begin(), rows.end());
        EXPECT_TRUE(read_bytes(dir / "book") == expected)
            << "book holds " << read_bytes(dir / "book").size() << " bytes, expected "
            << expected.size();
        EXPECT_EQ(done.out, "imported 30000 records\n");
    }
}

// The stock as it was, and nothing left beside it, whatever stops the write.
struct FailureCase {
    const char* name;
    bool replace;
    const char* file_size_limit;  // empty: the directory is read-only instead
    const char* error;
};

class ImportFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ImportFailure, LeavesTheStockByteForByteAndNoTemporaryFile) {
    ScratchDir dir;
    const Bytes old = stock_of({kOldRecord, kOldRecord, kOldRecord});
    write_bytes(dir / "book", old);
    std::string csv = "title,author,copies\n";
    for (int i = 0; i < 100; ++i) {
        csv += "t" + std::to_string(i) + ",au," + std::to_string(i) + "\n";
    }
    write_bytes(dir / "in.csv", Bytes(csv.begin(), csv.end()));
    const std::vector<std::string> args =
        GetParam().replace ? std::vector<std::string>{"import", "--replace", "in.csv"}
                           : std::vector<std::string>{"import", "in.csv"};
    RunResult run;
    if (*GetParam().file_size_limit != '\0') {
        run = run_stock(dir.path(), args, "", GetParam().file_size_limit);
    } else {
        ::chmod(dir.path().c_str(), 0555);
        run = run_stock_unprivileged(dir.path(), args);
        ::chmod(dir.path().c_str(), 0700);
    }
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), GetParam().error);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(read_bytes(dir / "book"), old);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"book", "in.csv"}));
}

INSTANTIATE_TEST_SUITE_P(
    Writes, ImportFailure,
    ::testing::Values(
        FailureCase{"file_size_limit_at_the_new_stock", false, "4300",
                    "bookshop-stock: book: writing the new stock file: File too large"},
        FailureCase{"file_size_limit_at_the_rows", false, "3000",
                    "bookshop-stock: book: writing the new stock file: File too large"},
        FailureCase{"file_size_limit_at_the_stocks_room", false, "100",
                    "bookshop-stock: book: writing the new stock file: File too large"},
        FailureCase{"read_only_directory", false, "",
                    "bookshop-stock: book: creating the new stock file: Permission denied"},
        FailureCase{"replace_file_size_limit_at_the_new_stock", true, "3000",
                    "bookshop-stock: book: writing the new stock file: File too large"},
        FailureCase{"replace_read_only_directory", true, "",
                    "bookshop-stock: book: creating the new stock file: Permission denied"}),
    [](const auto& info) { return std::string(info.param.name); });

// The program holds the stock's lock while it changes the stock: import waits for it and
// then adds to the stock as it is after that change.
TEST(ImportLocking, WaitsForTheLockThatTheProgramsChangesHold) {
    ScratchDir dir;
    write_bytes(dir / "book", kOldRecord);
    StockLock lock;
    ASSERT_FALSE(lock.acquire((dir / "book").string(), WhenAbsent::fail));
    std::atomic<bool> finished = false;
    RunResult run;
    std::thread import([&] {
        run = run_stock(dir.path(), {"import", "-"}, "title,author,copies\nab,cd,5\n");
        finished = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(finished);
    // What the lock holder writes meanwhile is kept.
    const Bytes second = record_bytes("mid", "way", 2);
    ASSERT_EQ(::pwrite(lock.descriptor(), second.data(), second.size(), kBookSize),
              static_cast<ssize_t>(kBookSize));
    ASSERT_FALSE(lock.release());
    import.join();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_bytes(dir / "book"),
              stock_of({kOldRecord, second, record_bytes("ab", "cd", 5)}));
}

// With --replace the rows are read and checked while another change holds the lock; only
// the commit waits for it, and then replaces the stock as it is at that moment, keeping
// its permissions.
TEST(ImportLocking, ReplaceReadsWithoutTheLockAndCommitsUnderIt) {
    ScratchDir dir;
    write_bytes(dir / "book", kOldRecord);
    ::chmod((dir / "book").c_str(), 0604);
    StockLock lock;
    ASSERT_FALSE(lock.acquire((dir / "book").string(), WhenAbsent::fail));
    const auto import_in_background = [&dir](const std::string& csv) {
        return std::async(std::launch::async, [&dir, csv] {
            return run_stock(dir.path(), {"import", "--replace", "-"}, csv);
        });
    };
    // A bad row is found and said at once: no lock is needed for it.
    std::future<RunResult> bad = import_in_background("title,author,copies\na b,cd,1\n");
    const bool bad_finished = bad.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    EXPECT_TRUE(bad_finished) << "the rows waited for the lock";
    std::future<RunResult> good = import_in_background("title,author,copies\nab,cd,5\n");
    EXPECT_EQ(good.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    const Bytes second = record_bytes("mid", "way", 2);
    ASSERT_EQ(::pwrite(lock.descriptor(), second.data(), second.size(), kBookSize),
              static_cast<ssize_t>(kBookSize));
    ASSERT_FALSE(lock.release());
    EXPECT_EQ(bad.get().status, 1);
    const RunResult run = good.get();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "imported 1 record, replacing 2\n");
    EXPECT_EQ(read_bytes(dir / "book"), record_bytes("ab", "cd", 5));
    struct stat status{};
    ASSERT_EQ(::stat((dir / "book").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0604u);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"book"});
}

TEST(ImportInput, AMissingOrUnreadableFileIsStatusTwo) {
    ScratchDir dir;
    write_bytes(dir / "book", kOldRecord);
    RunResult run = run_stock(dir.path(), {"import", "missing.csv"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "bookshop-stock: missing.csv: No such file or directory\n");
    std::filesystem::create_directory(dir / "folder.csv");
    run = run_stock(dir.path(), {"import", "folder.csv"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "bookshop-stock: folder.csv: Is a directory\n");
    EXPECT_EQ(read_bytes(dir / "book"), kOldRecord);
}

// Whatever stops an import part-way, a kill included, it leaves the stock whole, and nothing
// after the next change: its checked rows and its new stock have no names until the new stock
// is renamed into place, but for the moment between the naming and the rename, and what a
// kill leaves there the next change removes.
TEST(ImportKilled, LeavesTheStockWholeAndNoFiles) {
    ScratchDir dir;
    const Bytes old = stock_of({kOldRecord});
    std::string csv = "title,author,copies\n";
    for (int i = 0; i < 300'000; ++i) {
        csv += "t" + std::to_string(i) + ",au," + std::to_string(i % 30000) + "\n";
    }
    write_bytes(dir / "in.csv", Bytes(csv.begin(), csv.end()));
    write_bytes(dir / "none.csv", Bytes(kHeader.begin(), kHeader.end()));
    // With --replace the rows go into the new stock file while they are read.
    for (const bool replace : {false, true}) {
        const std::size_t imported = (replace ? 0 : old.size()) + 300'000 * kBookSize;
        for (const int delay_ms : {1, 5, 20, 60, 120, 250}) {
            SCOPED_TRACE(std::string(replace ? "--replace, " : "") + std::to_string(delay_ms));
            write_bytes(dir / "book", old);
            const pid_t child = ::fork();
            if (child == 0) {
                if (::chdir(dir.path().c_str()) == 0) {
                    ::execl(BOOKSHOP_STOCK_BINARY, BOOKSHOP_STOCK_BINARY, "import",
                            replace ? "--replace" : "in.csv", replace ? "in.csv" : nullptr,
                            nullptr);
                }
                ::_exit(127);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);
            const std::size_t size = read_bytes(dir / "book").size();
            EXPECT_TRUE(size == old.size() || size == imported) << size;
            EXPECT_EQ(run_stock(dir.path(), {"import", "none.csv"}).status, 0);
            EXPECT_EQ(names_in(dir.path()),
                      (std::vector<std::string>{"book", "in.csv", "none.csv"}));
        }
    }
}

// Short of file handles at any step, an import into no stock creates none.
TEST(ImportFailure, AFailedImportCreatesNoStock) {
    ScratchDir dir;
    write_bytes(dir / "in.csv", Bytes(kHeader.begin(), kHeader.end()));
    bool failed_once = false;
    for (int handles = 4; handles <= 16; ++handles) {
        SCOPED_TRACE(handles);
        const RunResult run = run_program(
            "/bin/sh",
            {"-c", "ulimit -n " + std::to_string(handles) + " && exec \"$0\" import in.csv",
             BOOKSHOP_STOCK_BINARY},
            dir.path(), "", stock_options());
        if (run.status == 0) {
            EXPECT_EQ(read_bytes(dir / "book"), Bytes{});
            std::filesystem::remove(dir / "book");
            continue;
        }
        if (run.err.find("runtime error:") != std::string::npos) {
            // UndefinedBehaviorSanitizer's own checks need a handle too: its run ended it.
            // Once the import had made the stock, that was the import failing under the
            // lock and saying why: the one failure a sanitized import short of handles may
            // get to, as it needs few handles of its own.
            failed_once = failed_once || std::filesystem::exists(dir / "book");
            std::filesystem::remove(dir / "book");
            continue;
        }
        // 127: too few handles even to load the program (what else is open varies).
        failed_once = failed_once || run.status == 2;
        EXPECT_TRUE(run.status == 2 || run.status == 127) << run.err;
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"in.csv"}) << run.err;
    }
    EXPECT_TRUE(failed_once);
}

TEST(ImportAndRepair, AStockWithTwoNamesIsRefused) {
    ScratchDir dir;
    const Bytes stock = stock_of({raw_record("ab", std::string(20, 'x'), 1)});
    write_bytes(dir / "book", stock);
    ASSERT_EQ(::link((dir / "book").c_str(), (dir / "other").c_str()), 0);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"import", "-"}, {"repair"}}) {
        const RunResult run = run_stock(dir.path(), command, kHeader + "cd,ef,2\n");
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
                  "bookshop-stock: book: has 2 names (hard links); a rewrite would split them");
        EXPECT_EQ(read_bytes(dir / "book"), stock);
        EXPECT_EQ(std::filesystem::hard_link_count(dir / "book"), 2u);
    }
}

// What a message repeats of a file (its name, a header, a character) never acts on the
// terminal: control bytes and direction overrides are escaped.
TEST(ImportMessages, HostileBytesAreEscaped) {
    ScratchDir dir;
    write_bytes(dir / "book", kOldRecord);
    const std::string name = "in\x1b[2J.csv";
    const std::string csv = "title,author,copies,\x1b]0;owned\x07\x1b[2J\n";
    write_bytes(dir / name, Bytes(csv.begin(), csv.end()));
    RunResult run = run_stock(dir.path(), {"import", name});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "\"in\\033[2J.csv\":1: unknown column \"\\033]0;owned\\007\\033[2J\" (the columns "
              "are title, author, copies)\n"
              "bookshop-stock: \"in\\033[2J.csv\": 1 bad row; nothing imported\n");
    run = run_stock(dir.path(), {"import", "-"},
                    kHeader +
                        "ab\xE2\x80\xAE"
                        "cd,au,1\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
              "standard input:2: title has \"\\342\\200\\256\", which code page 437 does not have");
    EXPECT_EQ(read_bytes(dir / "book"), kOldRecord);
}

}  // namespace
}  // namespace bookshop::testing
