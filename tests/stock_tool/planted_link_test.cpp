// A symbolic link that another user planted in a world-writable sticky folder (as /tmp is) is
// followed by no command, as the stock (--file) or as export's output; a link of this user's
// there is followed as any other. Another user's file named as a new file of export's is left.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/stock_tool/stock_command.h"
#include "tests/support/program_run.h"
#include "tests/support/stock_bytes.h"

namespace bookshop::testing {
namespace {

namespace fs = std::filesystem;

const Bytes kStock = stock_of({record_bytes("Ant", "Bo", 1), raw_record("Bee", "Co", 2)});
const std::string kRule =
    "another user's symbolic link in a world-writable sticky folder, "
    "not followed (the protected-symlinks rule)\n";

class PlantedLink : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "needs root to make a link of another user";
        }
        fs::create_directory(dir / "shared");
        ASSERT_EQ(::chmod((dir / "shared").c_str(), 01777), 0);
        write_bytes(dir / "victim", kStock);
        const std::string csv = "title,author,copies\nNew,Do,3\n";
        write_bytes(dir / "in.csv", Bytes(csv.begin(), csv.end()));
        fs::create_directory(dir / "tmp");
    }
    // "shared/NAME", a link to the victim, owned by `owner`.
    void plant(const std::string& name, uid_t owner) const {
        fs::create_symlink("../victim", dir / "shared" / name);
        ASSERT_EQ(::lchown((dir / "shared" / name).c_str(), owner, kNoGroup), 0);
    }
    ScratchDir dir;
};

TEST_F(PlantedLink, AnotherUsersLinkIsRefusedByEveryCommand) {
    plant("book", kNobody);
    const std::vector<std::vector<std::string>> commands = {
        {"list"},   {"export"}, {"import", "in.csv"}, {"import", "--replace", "in.csv"}, {"check"},
        {"repair"}, {"edit"},
    };
    for (std::vector<std::string> args : commands) {
        SCOPED_TRACE(args.front() + (args.size() > 2 ? " --replace" : ""));
        args.insert(args.end(), {"--file", "shared/book"});
        const RunResult run = run_stock_with(
            dir.path(), args, {{"VISUAL", "true"}, {"TMPDIR", (dir / "tmp").string()}});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("bookshop-stock: shared/book: "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(kRule), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(read_bytes(dir / "victim"), kStock);
        EXPECT_EQ(names_in(dir / "shared"), std::vector<std::string>{"book"});
        EXPECT_TRUE(fs::is_empty(dir / "tmp"));
    }
}

TEST_F(PlantedLink, AnotherUsersLinkIsNoOutputOfExport) {
    write_bytes(dir / "book", kStock);
    plant("out.csv", kNobody);
    const RunResult run = run_stock(dir.path(), {"export", "--output", "shared/out.csv"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "bookshop-stock: shared/out.csv: " + kRule);
    EXPECT_EQ(read_bytes(dir / "victim"), kStock);
    EXPECT_TRUE(fs::is_symlink(dir / "shared" / "out.csv"));
}

TEST_F(PlantedLink, ThisUsersOwnLinkThereIsFollowed) {
    plant("book", ::geteuid());
    const RunResult run = run_stock(dir.path(), {"import", "--file", "shared/book", "in.csv"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_bytes(dir / "victim"), stock_of({kStock, record_bytes("New", "Do", 3)}));
    EXPECT_TRUE(fs::is_symlink(dir / "shared" / "book"));
}

// Beside export's output, a dead new file of this user's goes; another user's, named alike,
// stays as it is.
TEST_F(PlantedLink, OnlyThisUsersDeadFileBesideTheOutputIsRemoved) {
    write_bytes(dir / "book", kStock);
    write_bytes(dir / "shared" / ".out.csv.new-Plant1", Bytes(3, 'p'));
    ASSERT_EQ(::chown((dir / "shared" / ".out.csv.new-Plant1").c_str(), kNobody, kNoGroup), 0);
    write_bytes(dir / "shared" / ".out.csv.new-Dead01", Bytes(3, 'd'));
    const RunResult run = run_stock(dir.path(), {"export", "--output", "shared/out.csv"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(names_in(dir / "shared"),
              (std::vector<std::string>{".out.csv.new-Plant1", "out.csv"}));
    EXPECT_EQ(read_bytes(dir / "shared" / ".out.csv.new-Plant1"), Bytes(3, 'p'));
}

}  // namespace
}  // namespace bookshop::testing
