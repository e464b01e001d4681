// Another program holding a lock on the stock (a real process): the tool's changes say on
// standard error that they wait, naming that process; Ctrl+C ends the wait with nothing
// changed; the change goes on once the lock is let go; no read-only pass ever waits.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "tests/stock_tool/stock_command.h"
#include "tests/support/fuse_folder.h"
#include "tests/support/lock_holder.h"
#include "tests/support/program_run.h"
#include "tests/support/stock_bytes.h"

namespace bookshop::testing {
namespace {

namespace fs = std::filesystem;

// bookshop-stock running in the background in `dir`, its standard error kept in a file.
class BackgroundCommand {
  public:
    BackgroundCommand(const fs::path& dir, const std::vector<std::string>& args)
        : errors_(dir.parent_path() / (dir.filename().string() + ".errors")) {
        pid_ = ::fork();
        if (pid_ == 0) {
            const int err = ::open(errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int null = ::open("/dev/null", O_RDWR);
            if (err < 0 || null < 0 || ::chdir(dir.c_str()) != 0) {
                ::_exit(126);
            }
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(err, 2);
            std::vector<char*> argv{const_cast<char*>(BOOKSHOP_STOCK_BINARY)};
            for (const std::string& arg : args) {
                argv.push_back(const_cast<char*>(arg.c_str()));
            }
            argv.push_back(nullptr);
            ::execv(BOOKSHOP_STOCK_BINARY, argv.data());
            ::_exit(127);
        }
    }
    ~BackgroundCommand() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            static_cast<void>(finish());
        }
        std::error_code ignored;
        fs::remove(errors_, ignored);
    }
    BackgroundCommand(const BackgroundCommand&) = delete;
    BackgroundCommand& operator=(const BackgroundCommand&) = delete;

    std::string errors() const { return fs::exists(errors_) ? text_of(errors_) : ""; }
    // Waits until standard error holds `text`; false after 30 seconds.
    [[nodiscard]] bool wait_for_errors(const std::string& text) const {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (errors().find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > give_up) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    void signal(int number) const { ::kill(pid_, number); }
    // The exit status, or 128 + the signal that ended it.
    int finish() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

  private:
    fs::path errors_;
    pid_t pid_ = -1;
};

const Bytes kStock = stock_of({record_bytes("ab", "cd", 1)});

class ToolLockWait : public ::testing::Test {
  protected:
    ToolLockWait() {
        write_bytes(dir / "book", kStock);
        const std::string csv = "title,author,copies\nef,gh,2\n";
        write_bytes(dir / "in.csv", Bytes(csv.begin(), csv.end()));
    }
    ScratchDir dir;
};

const std::vector<std::vector<std::string>> kChanges = {
    {"import", "in.csv"}, {"import", "--replace", "in.csv"}, {"repair"}};

std::string waiting_line(pid_t holder) {
    return "bookshop-stock: book: another program (process " + std::to_string(holder) +
           ") is using the stock; waiting for it (Ctrl+C gives up, changing nothing)\n";
}

TEST_F(ToolLockWait, CtrlCEndsTheWaitWithNothingChanged) {
    // repair would find nothing to mend here: a record for it to mend.
    const Bytes unended = stock_of({raw_record(std::string(20, 'a'), "cd", 1)});
    write_bytes(dir / "book", unended);
    for (const std::vector<std::string>& change : kChanges) {
        SCOPED_TRACE(change.front() + " " + change.back());
        LockHolder reader(dir / "book", F_RDLCK);
        BackgroundCommand command(dir.path(), change);
        ASSERT_TRUE(command.wait_for_errors(waiting_line(reader.pid()))) << command.errors();
        command.signal(SIGINT);
        EXPECT_EQ(command.finish(), 128 + SIGINT);
        EXPECT_EQ(read_bytes(dir / "book"), unended);
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"book", "in.csv"}));
    }
}

// Whether the other program holds a record lock or a BSD lock (a backup script's flock(1)),
// it is named.
TEST_F(ToolLockWait, TheChangeGoesOnOnceTheLockIsLetGo) {
    for (const LockKind kind : {LockKind::record, LockKind::bsd}) {
        SCOPED_TRACE(kind == LockKind::bsd ? "a BSD lock" : "a record lock");
        write_bytes(dir / "book", kStock);
        LockHolder reader(dir / "book", F_RDLCK, kind);
        const pid_t holder = reader.pid();
        BackgroundCommand command(dir.path(), {"import", "in.csv"});
        ASSERT_TRUE(command.wait_for_errors(waiting_line(holder))) << command.errors();
        EXPECT_EQ(read_bytes(dir / "book"), kStock);
        reader.release();
        EXPECT_EQ(command.finish(), 0);
        EXPECT_EQ(read_bytes(dir / "book"), stock_of({kStock, record_bytes("ef", "gh", 2)}));
        EXPECT_EQ(command.errors(), waiting_line(holder));
    }
}

// Read-only passes take no lock: a writer's lock held by another program stalls none of
// them, and nothing says a wait.
TEST_F(ToolLockWait, NoReadOnlyPassWaits) {
    const LockHolder writer(dir / "book", F_WRLCK);
    for (const std::vector<std::string>& pass : std::vector<std::vector<std::string>>{
             {"list"}, {"export"}, {"check"}, {"repair", "--dry-run"}}) {
        SCOPED_TRACE(pass.front());
        const RunResult result = run_stock(dir.path(), pass);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
    }
}

// Where the stock's folder keeps its locks on this machine (FUSE, as sshfs mounts), a change
// says so once and goes on; a read-only pass, which takes no lock, says nothing.
TEST(ToolLocalLocks, AChangeSaysSoOnceAndGoesOn) {
    const FuseFolder fuse;
    if (!fuse.why_not().empty()) {
        GTEST_SKIP() << fuse.why_not();
    }
    write_bytes(fuse.path() / "book", kStock);
    const std::string csv = "title,author,copies\nef,gh,2\n";
    write_bytes(fuse.path() / "in.csv", Bytes(csv.begin(), csv.end()));
    const RunResult imported = run_stock(fuse.path(), {"import", "in.csv"});
    EXPECT_EQ(imported.status, 0);
    EXPECT_EQ(imported.err,
              "bookshop-stock: book: the locks on its folder stay on this machine (FUSE, as "
              "sshfs): a program on another machine sharing it may lose a change\n");
    EXPECT_EQ(read_bytes(fuse.path() / "book"), stock_of({kStock, record_bytes("ef", "gh", 2)}));
    const RunResult listed = run_stock(fuse.path(), {"list"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.err, "");
}

}  // namespace
}  // namespace bookshop::testing
