// Another program holding a lock on the stock (a real process): a change waits for it and
// says so on the console, then goes on as soon as the lock is let go; no scan ever waits.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/fuse_folder.h"
#include "tests/support/lock_holder.h"
#include "tests/support/program_run.h"
#include "tests/support/running_program.h"
#include "tests/support/stock_bytes.h"

namespace bookshop::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string kWaiting = "Another program is using the stock; waiting for it...";

const Bytes kStock = joined({record_bytes("a", "au", 1), record_bytes("x", "au", 2)});

struct ChangeCase {
    const char* name;
    std::string keys;  // from the start to the change, which then waits
    std::string rest;  // after it, to the end
    Bytes changed;     // the stock once done
};

// Whether the other program holds a record lock or a BSD lock (a backup script's flock(1)).
TEST(LockWait, AChangeSaysThatItWaitsAndGoesOnWhenTheLockIsLetGo) {
    const std::vector<ChangeCase> changes = {
        {"Buy", kToMenu + "1\rnew by 3\r", " n\r", joined({kStock, record_bytes("new", "by", 3)})},
        {"Modify", kToMenu + "4\rx\r\rnew by 3\r", "n\r",
         joined({record_bytes("a", "au", 1), record_bytes("new", "by", 3)})},
        {"Delete", kToMenu + "5\rx\r", " 6\r  ", record_bytes("a", "au", 1)},
    };
    for (const LockKind kind : {LockKind::record, LockKind::bsd}) {
        for (const ChangeCase& change : changes) {
            SCOPED_TRACE(std::string(change.name) +
                         (kind == LockKind::bsd ? ", a BSD lock" : ", a record lock"));
            const ScratchDir dir;
            write_bytes(dir / "book", kStock);
            LockHolder reader(dir / "book", F_RDLCK, kind);
            RunningProgram program(dir.path(), change.keys);
            ASSERT_TRUE(program.wait_for_trace(kWaiting));
            EXPECT_EQ(read_bytes(dir / "book"), kStock) << "changed under another's lock";

            reader.release();
            ASSERT_TRUE(program.wait_for_trace("print \" finished.\""));
            program.send(change.rest);
            program.finish();
            EXPECT_EQ(read_bytes(dir / "book"), change.changed);
            // Said once, right after the wait, and followed by the change's usual course.
            const std::string trace = program.trace();
            EXPECT_EQ(occurrences(trace, kWaiting), 1);
        }
    }
}

// Scans never lock the stock: a writer's lock held by another program keeps none of them
// waiting, whatever it holds.
TEST(LockWait, NoScanWaitsForAnotherProgramsLock) {
    const ScratchDir dir;
    write_bytes(dir / "book", kStock);
    const LockHolder writer(dir / "book", F_WRLCK);
    const auto started = std::chrono::steady_clock::now();
    // Show all, then Check availability of "x", which is shown.
    const RunResult shown = run_bookshop(dir.path(), kToMenu + "2\ry\r3\rx\r\rn\r");
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.trace.find(kWaiting), std::string::npos);
    EXPECT_EQ(shown.trace.find("not readable"), std::string::npos);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

// Where the stock's folder keeps its locks on this machine (FUSE, as sshfs mounts), the
// credits screen says so, once, before the first menu; the program goes on as anywhere else.
TEST(LockWait, WhereLocksStayOnThisMachineItIsSaidOnceBeforeTheMenu) {
    const FuseFolder fuse;
    if (!fuse.why_not().empty()) {
        GTEST_SKIP() << fuse.why_not();
    }
    const std::string said = "The locks on this folder stay on this machine (FUSE, as sshfs):";
    const std::string keys = kToMenu + "1\rnew by 3\r y\r6\r  ";
    for (const bool on_fuse : {true, false}) {
        SCOPED_TRACE(on_fuse ? "on FUSE" : "on this machine's own disk");
        const ScratchDir plain;
        const std::filesystem::path dir = on_fuse ? fuse.path() : plain.path();
        write_bytes(dir / "book", kStock);
        const RunResult run = run_bookshop(dir, keys);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(occurrences(run.trace, said), on_fuse ? 1 : 0);
        EXPECT_EQ(read_bytes(dir / "book"), joined({kStock, record_bytes("new", "by", 3)}));
    }
}

}  // namespace
}  // namespace bookshop::testing
