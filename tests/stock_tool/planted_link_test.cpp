// A symbolic link that another user planted in a world-writable sticky folder (as /tmp is) is
// followed by no command, as the stock (--file) or as export's output; a link of this user's
// there is followed as any other. Another user's file named as a new file of export's is left,
// and another user's file or FIFO there is no output of export's.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/stock_tool/stock_command.h"
#include "tests/support/named_row.h"
#include "tests/support/program_run.h"
#include "tests/support/stock_bytes.h"

namespace bookshop::testing {
namespace {

namespace fs = std::filesystem;
using testing::PrintTo;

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

// Owners of the files in the shared folder: neither this user nor the folder's owner, and the
// folder's owner.
constexpr uid_t kOtherUser = 4243;
constexpr uid_t kFolderOwner = 4244;

// An output that export meets in the shared folder (owned by kFolderOwner): a file or a FIFO
// of `owner` (nullopt: the user export runs as), named there or through a link of this user's
// outside it, with export run by root or by nobody.
struct PlantedOutput {
    const char* name;
    bool fifo;
    std::optional<uid_t> owner;
    bool by_nobody;
    const char* refusal;  // the rule's words, or null where it is written
    bool through_link = false;
};

const char* const kRegularRule =
    "another user's file in a world-writable sticky folder, not written over (the "
    "protected-regular rule)";
const char* const kFifoRule =
    "another user's FIFO in a world-writable sticky folder, not written into (the "
    "protected-fifos rule)";

class PlantedOutputs : public PlantedLink, public ::testing::WithParamInterface<PlantedOutput> {};

struct FileLook {
    Bytes bytes;
    uid_t owner;
    unsigned mode;
    bool operator==(const FileLook&) const = default;
};

FileLook look_at(const fs::path& path) {
    struct stat status{};
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    return {S_ISREG(status.st_mode) ? read_bytes(path) : Bytes{}, status.st_uid,
            static_cast<unsigned>(status.st_mode & 07777)};
}

// Whatever the kernel's fs.protected_regular and fs.protected_fifos say: export never opens
// the file it replaces, and opens a FIFO without O_CREAT, where neither applies.
TEST_P(PlantedOutputs, AnotherUsersOutputIsRefusedAndOneOfThisUserOrTheFolderOwnerIsWritten) {
    const PlantedOutput& row = GetParam();
    const RunAs nobody{kNobody, kNoGroup, {}};
    fs::permissions(dir.path(), fs::perms(0755));
    ::chmod((dir / "victim").c_str(), 0644);
    if (const std::string reason = row.by_nobody ? cannot_run_as(nobody, dir / "shared") : "";
        !reason.empty()) {
        GTEST_SKIP() << reason;
    }
    ASSERT_EQ(::chown((dir / "shared").c_str(), kFolderOwner, kNoGroup), 0);
    ASSERT_EQ(::chmod((dir / "shared").c_str(), 01777), 0);
    write_bytes(dir / "book", kStock);
    ::chmod((dir / "book").c_str(), 0644);
    const std::string planted = row.fifo ? "shared/out.fifo" : "shared/out.csv";
    const fs::path output = dir / planted;
    const std::string name = row.through_link ? "link" : planted;
    if (row.through_link) {
        fs::create_symlink(planted, dir / name);
    }
    if (row.fifo) {
        ASSERT_EQ(::mkfifo(output.c_str(), 0666), 0);
    } else {
        write_bytes(output, {'o', 'l', 'd'});
    }
    ASSERT_EQ(::chmod(output.c_str(), 0666), 0);  // anyone may write it: only the rule refuses
    const uid_t owner = row.owner.value_or(row.by_nobody ? kNobody : ::geteuid());
    ASSERT_EQ(::chown(output.c_str(), owner, kNoGroup), 0);
    const FileLook before = look_at(output);
    // Held open for reading, so that an export into it neither waits nor fails.
    const int reader = row.fifo ? ::open(output.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;

    RunOptions options = stock_options();
    if (row.by_nobody) {
        options.run_as = nobody;
    }
    const RunResult run =
        run_program(BOOKSHOP_STOCK_BINARY, {"export", "--output", name}, dir.path(), "", options);
    std::string sent(4096, '\0');
    if (reader >= 0) {
        const ssize_t got = ::read(reader, sent.data(), sent.size());
        sent.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        ::close(reader);
    }
    const std::string csv = "title,author,copies\r\nAnt,Bo,1\r\nBee,Co,2\r\n";
    const std::vector<std::string> names = {output.filename().string()};
    if (row.refusal != nullptr) {
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "bookshop-stock: " + name + ": " + row.refusal + "\n");
        EXPECT_EQ(look_at(output), before) << "the refused output was changed";
        if (row.fifo) {
            EXPECT_EQ(sent, "") << "the refused FIFO was written into";
        }
    } else {
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(row.fifo ? sent : text_of(output), csv);
        EXPECT_EQ(look_at(output).owner, owner);
    }
    EXPECT_EQ(names_in(dir / "shared"), names) << "a file is left beside it";
}

INSTANTIATE_TEST_SUITE_P(
    InASharedFolder, PlantedOutputs,
    ::testing::Values(
        PlantedOutput{"another_users_file", false, kOtherUser, false, kRegularRule},
        PlantedOutput{"another_users_fifo", true, kOtherUser, false, kFifoRule},
        PlantedOutput{"another_users_file_by_nobody", false, kOtherUser, true, kRegularRule},
        PlantedOutput{"another_users_fifo_by_nobody", true, kOtherUser, true, kFifoRule},
        PlantedOutput{"another_users_file_through_a_link", false, kOtherUser, false, kRegularRule,
                      true},
        PlantedOutput{"own_file", false, std::nullopt, false, nullptr},
        PlantedOutput{"own_file_by_nobody", false, std::nullopt, true, nullptr},
        PlantedOutput{"own_fifo", true, std::nullopt, false, nullptr},
        PlantedOutput{"folder_owners_file", false, kFolderOwner, false, nullptr},
        PlantedOutput{"folder_owners_fifo", true, kFolderOwner, false, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bookshop::testing
