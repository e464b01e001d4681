// The safe write, with unnamed files (where the file system has them) and with named ones: the
// target is the whole old or the whole new file, a new file is told from a leftover by its
// lock, a name taken by another is never renamed over the target, a scratch file never has a
// name, and every outcome (done, not done, done but not yet safe) is said.
#include "records/safe_write.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "records/file_system.h"
#include "records/stock_errors.h"
#include "tests/support/file_call_seam.h"
#include "tests/support/program_run.h"

namespace bookshop::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

const Bytes kOld = {'o', 'l', 'd'};
const Bytes kNew = {'n', 'e', 'w', '!'};

// Whether a new file is unnamed until its commit, or named from the start (file systems
// without unnamed files, made so here through the seam).
enum class Naming { unnamed, named };

class SafeWriteTest : public ::testing::TestWithParam<Naming> {
  protected:
    SafeWriteTest() {
        write_bytes(target(), kOld);
        if (GetParam() == Naming::named) {
            seam.emplace([](FileCall call, int, std::string_view) {
                return call == FileCall::open_unnamed ? SeamAnswer{EOPNOTSUPP} : SeamAnswer{};
            });
        }
    }
    void SetUp() override {
        if (GetParam() == Naming::unnamed && !unnamed_files_here()) {
            GTEST_SKIP() << "this file system has no unnamed files";
        }
    }

    bool unnamed_files_here() const {
        int fd = -1;
        if (open_unnamed_file(dir.path().string(), fd)) {
            return false;
        }
        static_cast<void>(close_file(fd));
        return true;
    }
    fs::path target() const { return dir / "book"; }
    std::vector<std::string> names() const { return names_in(dir.path()); }
    // The names beside the target that a new file of it is given.
    std::vector<std::string> new_file_names() const {
        std::vector<std::string> found;
        for (const std::string& name : names()) {
            if (is_new_file_name(name, "book")) {
                found.push_back(name);
            }
        }
        return found;
    }
    static void write_all(const SafeWrite& write, const Bytes& bytes) {
        ASSERT_EQ(::write(write.descriptor(), bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }

    ScratchDir dir;
    std::optional<ScopedSeam> seam;
};

TEST_P(SafeWriteTest, TheTargetIsTheOldFileUntilTheCommitAndThenTheNewOne) {
    SafeWrite write;
    ASSERT_FALSE(write.begin(target().string()));
    write_all(write, kNew);
    EXPECT_EQ(read_bytes(target()), kOld);
    const std::vector<std::string> beside = new_file_names();
    if (GetParam() == Naming::unnamed) {
        EXPECT_TRUE(beside.empty());
    } else {
        // Named from the start, and locked by this write: no later change takes it for a
        // leftover.
        ASSERT_EQ(beside.size(), 1u);
        int probe = -1;
        ASSERT_FALSE(open_file((dir / beside[0]).string(), O_RDONLY, 0, probe));
        bool taken = true;
        EXPECT_FALSE(try_lock_whole_file(probe, true, taken));
        EXPECT_FALSE(taken);
        static_cast<void>(close_file(probe));
    }
    EXPECT_FALSE(write.commit());
    EXPECT_TRUE(write.replaced());
    EXPECT_EQ(read_bytes(target()), kNew);
    EXPECT_EQ(names(), std::vector<std::string>{"book"});
}

TEST_P(SafeWriteTest, AnAbandonedWriteLeavesTheTargetAndNothingBesideIt) {
    {
        SafeWrite write;
        ASSERT_FALSE(write.begin(target().string()));
        write_all(write, kNew);
    }  // abandoned by its end
    EXPECT_EQ(read_bytes(target()), kOld);
    EXPECT_EQ(names(), std::vector<std::string>{"book"});
}

TEST_P(SafeWriteTest, AScratchFileNeverHasANameBesideTheTarget) {
    SafeWrite write;
    ASSERT_FALSE(write.begin(target().string(), NewFileUse::scratch));
    write_all(write, kNew);
    EXPECT_EQ(names(), std::vector<std::string>{"book"});
    Bytes back(kNew.size());
    EXPECT_EQ(::pread(write.descriptor(), back.data(), back.size(), 0),
              static_cast<ssize_t>(back.size()));
    EXPECT_EQ(back, kNew);
}

// Each call of the commit fails in turn: before the rename nothing changed and nothing is
// left; after it (the folder's flush) the new file is in place but not yet safe, and said so.
TEST_P(SafeWriteTest, EachFailureOfTheCommitSaysWhatItLeft) {
    struct Case {
        const char* name;
        FileCall call;
        int nth;  // the nth such call of the commit fails
        StockStep step;
        bool replaced;
    };
    const Case cases[] = {
        {"the new file's flush", FileCall::fsync, 1, StockStep::syncing_new_file, false},
        {"the folder's open", FileCall::open, 1, StockStep::opening_folder, false},
        // A failed look at the new file's name is said as what it is, not as a file taken.
        {"the look at the new file's name", FileCall::lstat, 1, StockStep::replacing_target, false},
        {"the rename", FileCall::rename, 1, StockStep::replacing_target, false},
        {"the folder's flush", FileCall::fsync, 2, StockStep::syncing_folder, true},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        write_bytes(target(), kOld);
        SafeWrite write;
        ASSERT_FALSE(write.begin(target().string()));
        write_all(write, kNew);
        StockError failure;
        {
            int calls = 0;
            const bool named = GetParam() == Naming::named;
            seam.reset();
            const ScopedSeam failing([&](FileCall call, int, std::string_view) {
                if (named && call == FileCall::open_unnamed) {
                    return SeamAnswer{EOPNOTSUPP};
                }
                return call == each.call && ++calls == each.nth ? SeamAnswer{EIO} : SeamAnswer{};
            });
            failure = write.commit();
        }
        EXPECT_EQ(failure.step, each.step);
        EXPECT_EQ(failure.error, std::errc::io_error);
        EXPECT_EQ(write.replaced(), each.replaced);
        EXPECT_EQ(read_bytes(target()), each.replaced ? kNew : kOld);
        EXPECT_EQ(names(), std::vector<std::string>{"book"});
    }
}

INSTANTIATE_TEST_SUITE_P(BothNamings, SafeWriteTest,
                         ::testing::Values(Naming::unnamed, Naming::named),
                         [](const ::testing::TestParamInfo<Naming>& info) {
                             return info.param == Naming::unnamed ? "Unnamed" : "Named";
                         });

// Another program replaced the new file under its name (only a named one can be reached, as
// an unnamed one gets its name within the commit):
// the commit refuses, the target stays, and the other program's file is not removed.
class NamedSafeWriteTest : public SafeWriteTest {};

TEST_P(NamedSafeWriteTest, ANewFileNameTakenByAnotherIsNeverRenamedOverTheTarget) {
    SafeWrite write;
    ASSERT_FALSE(write.begin(target().string()));
    write_all(write, kNew);
    const std::vector<std::string> beside = new_file_names();
    ASSERT_EQ(beside.size(), 1u);
    write_bytes(dir / "other", {'x'});
    fs::rename(dir / "other", dir / beside[0]);
    const StockError failure = write.commit();
    EXPECT_EQ(failure.step, StockStep::replacing_target);
    EXPECT_EQ(failure.error, StockErrc::new_file_taken);
    EXPECT_FALSE(write.replaced());
    EXPECT_EQ(read_bytes(target()), kOld);
    EXPECT_EQ(read_bytes(dir / beside[0]), Bytes{'x'});
}

INSTANTIATE_TEST_SUITE_P(NamedFromTheStart, NamedSafeWriteTest, ::testing::Values(Naming::named));

TEST(NewFileName, IsTheTargetsNameBetweenADotAndNewWithSixRandomLetters) {
    struct Case {
        const char* name;
        bool is_new_file;
    };
    const Case cases[] = {
        {".book.new-Ab3xZ9", true},   {".book.new-000000", true},
        {"book.new-Ab3xZ9", false},    // no dot in front
        {".book.new-Ab3xZ", false},    // five letters
        {".book.new-Ab3xZ90", false},  // seven
        {".book.new-Ab3x!9", false},   // not a random letter
        {".book2.new-Ab3xZ9", false},  // another stock's
        {".boo.new-Ab3xZ9k", false},   // a shorter name's
        {".book.old-Ab3xZ9", false},  {"book.leftover-1", false},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(is_new_file_name(each.name, "book"), each.is_new_file) << each.name;
    }
}

}  // namespace
}  // namespace bookshop::testing
