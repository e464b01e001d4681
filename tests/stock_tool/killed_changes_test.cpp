// Changes that die part-way: an import, an export and an edit run in a child that ends itself
// at one chosen file call after another (through the seam, the way a kill lands), with new
// files unnamed and with names from the start. After the next change nothing of the dead one
// is left, but an edited file that may hold edits.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "records/file_system.h"
#include "records/record_writes.h"
#include "stock_tool/edit.h"
#include "stock_tool/export.h"
#include "stock_tool/import.h"
#include "tests/stock_tool/stock_command.h"
#include "tests/support/file_call_seam.h"
#include "tests/support/program_run.h"
#include "tests/support/stock_bytes.h"

namespace bookshop::testing {
namespace {

namespace fs = std::filesystem;

// A child that died at a call exits with this plus the call's value.
constexpr int kDiedAt = 100;
constexpr int kMostCalls = 5000;

const Bytes kStock = stock_of({record_bytes("Ant", "Bo", 1), record_bytes("Bee", "Co", 2)});
const Bytes kRows = stock_of({record_bytes("New", "Do", 3)});
const std::string kCsv = "title,author,copies\nNew,Do,3\n";

// Runs `change` in a child whose `calls_before_death`th file call (counted from 1) ends it
// at once, as a kill would; `named` makes every new file have a name from the start, as on a
// file system without unnamed files. The child's exit status: kDiedAt and the call's value
// when it died.
int run_until_call(int calls_before_death, bool named, const std::function<int()>& change) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        int calls = 0;
        const ScopedSeam seam([&](FileCall call, int, std::string_view) {
            if (++calls == calls_before_death) {
                ::_exit(kDiedAt + static_cast<int>(call));
            }
            return named && call == FileCall::open_unnamed ? SeamAnswer{EOPNOTSUPP} : SeamAnswer{};
        });
        ::_exit(change());
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Kills `change` at each of its file calls in turn, in both file modes, each time after
// `prepare`; `after` runs the next change and checks what is left, told at which call the
// dead one died. Returns how many kills.
int kill_at_every_call(const std::function<void()>& prepare, const std::function<int()>& change,
                       const std::function<void(FileCall died_at)>& after) {
    int kills = 0;
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named new files" : "unnamed new files");
        for (int call = 1; call < kMostCalls; ++call) {
            SCOPED_TRACE("killed at call " + std::to_string(call));
            prepare();
            const int status = run_until_call(call, named, change);
            if (status < kDiedAt || status >= kDiedAt + kFileCallCount) {
                EXPECT_EQ(status, 0) << "the change failed without its death";
                break;
            }
            ++kills;
            after(static_cast<FileCall>(status - kDiedAt));
            if (::testing::Test::HasFailure()) {
                return kills;
            }
        }
    }
    return kills;
}

class KilledChanges : public ::testing::Test {
  protected:
    KilledChanges() {
        fs::create_directory(dir / "tmp");
        ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
    }
    ~KilledChanges() override { ::unsetenv("TMPDIR"); }
    fs::path stock() const { return dir / "book"; }
    std::vector<std::string> names() const { return names_in(dir.path()); }
    void prepare_stock() const {
        write_bytes(stock(), kStock);
        write_bytes(dir / "in.csv", Bytes(kCsv.begin(), kCsv.end()));
        for (const std::string& name : names()) {
            if (name != "book" && name != "in.csv" && name != "tmp" && name != "editor.sh") {
                fs::remove(dir / name);
            }
        }
        fs::remove_all(dir / "tmp");
        fs::create_directory(dir / "tmp");
    }
    ScratchDir dir;
};

TEST_F(KilledChanges, AKilledImportLeavesNothingAfterTheNextOne) {
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "import --replace" : "import");
        const int kills = kill_at_every_call(
            [&] { prepare_stock(); },
            [&] { return stock_tool::import_csv(stock(), dir / "in.csv", replace); },
            [&](FileCall) {
                // The dead one committed or not; the next one takes the same rows.
                const Bytes before = read_bytes(stock());
                EXPECT_TRUE(before == kStock || before == stock_of({kStock, kRows}) ||
                            (replace && before == kRows));
                EXPECT_EQ(stock_tool::import_csv(stock(), dir / "in.csv", replace), 0);
                EXPECT_EQ(read_bytes(stock()), replace ? kRows : stock_of({before, kRows}));
                EXPECT_EQ(names(), (std::vector<std::string>{"book", "in.csv", "tmp"}));
            });
        EXPECT_GT(kills, 10);
    }
}

// A killed import's new file (in named mode a full copy of the stock) goes with the next
// change of the stock whatever it is: a Buy or a Modify, as well as a replacement.
TEST_F(KilledChanges, AKilledImportsFileGoesWithTheNextBuyOrModify) {
    const Bytes bought = record_bytes("Cat", "Do", 4);
    const book record =
        from_bytes(std::span<const std::uint8_t, kBookSize>(bought.data(), kBookSize));
    const BookBytes first = [] {
        BookBytes bytes{};
        std::copy_n(kStock.begin(), kBookSize, bytes.begin());
        return bytes;
    }();
    struct NextChange {
        const char* name;
        RecordWrite write;
        std::function<Bytes(const Bytes& before)> after;
    };
    const std::vector<NextChange> next_changes = {
        {"Buy", [&](const StockLock& lock) { return append_record(lock, record); },
         [&](const Bytes& before) { return stock_of({before, bought}); }},
        {"Modify", [&](const StockLock& lock) { return overwrite_record(lock, 0, first, record); },
         [&](const Bytes& before) {
             Bytes after = before;
             std::copy(bought.begin(), bought.end(), after.begin());
             return after;
         }},
    };
    for (const NextChange& next : next_changes) {
        SCOPED_TRACE(next.name);
        const int kills = kill_at_every_call(
            [&] { prepare_stock(); },
            [&] { return stock_tool::import_csv(stock(), dir / "in.csv", false); },
            [&](FileCall) {
                const Bytes before = read_bytes(stock());
                const RecordWriteResult done =
                    write_under_lock(stock().string(), WhenAbsent::fail, next.write);
                EXPECT_FALSE(done.error) << done.error.error.message();
                EXPECT_EQ(read_bytes(stock()), next.after(before));
                EXPECT_EQ(names(), (std::vector<std::string>{"book", "in.csv", "tmp"}));
            });
        EXPECT_GT(kills, 10);
    }
}

// Where the stock itself is gone, a dead change's file may be all that is left of it: kept
// and said.
TEST_F(KilledChanges, AMissingStocksLeftoverIsSetAsideAndSaid) {
    const fs::path leftover = dir / ".book.new-Dead01";
    write_bytes(leftover, kStock);
    write_bytes(dir / "in.csv", Bytes(kCsv.begin(), kCsv.end()));
    const RunResult run = run_stock(dir.path(), {"import", "in.csv"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err,
              "bookshop-stock: book: a leftover of an earlier change was kept as "
              "book.leftover-1\n");
    EXPECT_EQ(read_bytes(dir / "book.leftover-1"), kStock);
    EXPECT_EQ(read_bytes(stock()), kRows);
}

TEST_F(KilledChanges, AKilledExportLeavesNothingTheNextExportDoesNotRemove) {
    const fs::path out = dir / "out.csv";
    const std::string exported = "title,author,copies\r\nAnt,Bo,1\r\nBee,Co,2\r\n";
    const int kills = kill_at_every_call(
        [&] { prepare_stock(); },
        [&] { return stock_tool::export_stock(stock(), stock_tool::ExportFormat::csv, out); },
        [&](FileCall) {
            EXPECT_EQ(stock_tool::export_stock(stock(), stock_tool::ExportFormat::csv, out), 0);
            EXPECT_EQ(text_of(out), exported);
            EXPECT_EQ(names(), (std::vector<std::string>{"book", "in.csv", "out.csv", "tmp"}));
        });
    EXPECT_GT(kills, 5);
}

// An edit killed before its editor started leaves nothing after the next edit; killed as it
// starts it or later, it may leave only the edited file, which may hold edits.
TEST_F(KilledChanges, AKilledEditLeavesOnlyAFileThatMayHoldEdits) {
    const fs::path started = dir / "tmp-editor-started";
    const fs::path script = dir / "editor.sh";
    std::ofstream(script) << "#!/bin/sh\ntouch '" << started.string()
                          << "'\nprintf 'New,Do,3\\r\\n' >> \"$1\"\n";
    fs::permissions(script, fs::perms(0755));
    ::setenv("VISUAL", script.c_str(), 1);
    const std::regex edited_file("bookshop-stock-edit-[A-Za-z0-9]{6}\\.csv");
    const int kills = kill_at_every_call(
        [&] {
            prepare_stock();
            fs::remove(started);
        },
        [&] { return stock_tool::edit_stock(stock()); },
        [&](FileCall died_at) {
            // Named as the last step before the editor's start (fork, exec, wait), the file is
            // there when the command dies at that very start, and nothing tells it then from
            // a file the editor had.
            const bool editor_ran = fs::exists(started) || died_at == FileCall::fork ||
                                    died_at == FileCall::exec || died_at == FileCall::wait;
            // The next edit finds and removes whatever the dead one left but its edited file.
            const Bytes before = read_bytes(stock());
            EXPECT_EQ(stock_tool::edit_stock(stock()), 0);
            EXPECT_EQ(read_bytes(stock()), stock_of({before, kRows}));
            fs::remove(started);
            EXPECT_EQ(names(), (std::vector<std::string>{"book", "editor.sh", "in.csv", "tmp"}));
            const std::vector<std::string> left = names_in(dir / "tmp");
            EXPECT_LE(left.size(), editor_ran ? 1u : 0u);
            for (const std::string& name : left) {
                EXPECT_TRUE(std::regex_match(name, edited_file)) << name;
            }
        });
    ::unsetenv("VISUAL");
    EXPECT_GT(kills, 5);
}

// Runs edit_stock in a child with its standard error in `err`, new files named from the start
// when `named`; `signal_at_naming` is raised while the edited file is being named (so it
// arrives at once after). Returns the signal that ended the child, or -1.
int edit_ended_by_signal(const fs::path& stock, const fs::path& err, bool named,
                         int signal_at_naming) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDERR_FILENO);
        const ScopedSeam seam([&](FileCall call, int, std::string_view) {
            if (call == FileCall::link || call == FileCall::rename_without_replacing) {
                ::raise(signal_at_naming);
            }
            return named && call == FileCall::open_unnamed ? SeamAnswer{EOPNOTSUPP} : SeamAnswer{};
        });
        ::_exit(stock_tool::edit_stock(stock));
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}

TEST_F(KilledChanges, AnEditEndedBySignalBeforeItsEditorRemovesTheFile) {
    ::setenv("VISUAL", "true", 1);
    for (const bool named : {false, true}) {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE("signal " + std::to_string(signal) + (named ? ", named files" : ""));
            prepare_stock();
            EXPECT_EQ(edit_ended_by_signal(stock(), dir / "err", named, signal), signal);
            EXPECT_TRUE(names_in(dir / "tmp").empty());
            EXPECT_EQ(text_of(dir / "err"), "");
            EXPECT_EQ(read_bytes(stock()), kStock);
        }
    }
    ::unsetenv("VISUAL");
}

TEST_F(KilledChanges, AnEditEndedBySignalWhileItsEditorRunsKeepsTheFileAndSaysWhere) {
    const fs::path script = dir / "editor.sh";
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE("signal " + std::to_string(signal));
        prepare_stock();
        // The editor, its edit made, ends the command as a closed terminal or a shutdown would.
        std::ofstream(script) << "#!/bin/sh\nprintf 'New,Do,3\\r\\n' >> \"$1\"\nkill -" << signal
                              << " \"$BOOKSHOP_TEST_EDIT\"\n";
        fs::permissions(script, fs::perms(0755));
        ::setenv("VISUAL", script.c_str(), 1);
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            ::setenv("BOOKSHOP_TEST_EDIT", std::to_string(::getpid()).c_str(), 1);
            const int fd = ::open((dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, STDERR_FILENO);
            ::_exit(stock_tool::edit_stock(stock()));
        }
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        const std::vector<std::string> left = names_in(dir / "tmp");
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(text_of(dir / "err"), "bookshop-stock: the edited file is kept: " +
                                            (dir / "tmp" / left.front()).string() + "\n");
        EXPECT_NE(text_of(dir / "tmp" / left.front()).find("New,Do,3"), std::string::npos);
        EXPECT_EQ(read_bytes(stock()), kStock);
    }
    ::unsetenv("VISUAL");
}

}  // namespace
}  // namespace bookshop::testing
