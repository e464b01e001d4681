// The program's named outputs (the trace, the final screenshot, and the folders of the numbered
// screenshots and of the screen's texts) in a folder that anyone may write into and only owners
// may remove from, as /tmp is: another user's link, file, FIFO or folder at the setting's name
// is refused with the rule named, as an unusable setting is said, and left as it is, whoever
// runs the program; this user's own and the folder owner's are written; a FIFO is written into
// when someone reads it, and one that nobody reads is refused, never waited for.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/named_row.h"
#include "tests/support/program_run.h"

namespace bookshop::testing {
namespace {

namespace fs = std::filesystem;
using testing::PrintTo;
using Bytes = std::vector<std::uint8_t>;

// The owners in the shared folder besides the user who runs the program.
constexpr uid_t kOtherUser = 4243;
constexpr uid_t kFolderOwner = 4244;

const std::string kLinkRule =
    "another user's symbolic link in a world-writable sticky folder, not followed (the "
    "protected-symlinks rule)";
const std::string kFileRule =
    "another user's file in a world-writable sticky folder, not written over (the "
    "protected-regular rule)";
const std::string kFifoRule =
    "another user's FIFO in a world-writable sticky folder, not written into (the "
    "protected-fifos rule)";
const std::string kFolderRule =
    "another user's folder in a world-writable sticky folder, not written into";
const std::string kUnreadFifo = "a FIFO that nobody reads, not waited for";
const std::string kInputEnded = "bookshop: keyboard input ended\n";

// A setting that names an output, and what the program says when it cannot use it. A run
// without keys asks for one key at the title, saves what that ask saves and ends (status 3).
struct Setting {
    const char* name;
    const char* variable;
    const char* output;  // its name in the shared folder
    bool folder;         // names a folder of numbered files
    // Standard error and the status of a run that could not use `path` for `reason`.
    std::string (*refusal)(const std::string& path, const std::string& reason);
    int refused_status;
};

const Setting kSettings[] = {
    {"trace", "BOOKSHOP_TRACE", "trace", false,
     [](const std::string& path, const std::string& reason) {
         return "bookshop: cannot write the trace file " + path + ": " + reason + "\n";
     },
     2},
    {"screenshot", "BOOKSHOP_SCREENSHOT", "end.png", false,
     [](const std::string& path, const std::string& reason) {
         return kInputEnded + "bookshop: cannot save screenshot " + path + ": " + reason + "\n";
     },
     3},
    {"screens", "BOOKSHOP_SCREENS", "screens", true,
     [](const std::string& path, const std::string& reason) {
         return "bookshop: cannot save screenshot " + path + "/0001.png: " + reason + "\n" +
                kInputEnded;
     },
     3},
    {"screen_texts", "BOOKSHOP_SCREEN_TEXTS", "texts", true,
     [](const std::string& path, const std::string& reason) {
         return "bookshop: cannot save the screen's text " + path + "/0001.txt: " + reason + "\n" +
                kInputEnded;
     },
     3},
};

// What stands at the output's name in the shared folder before the run.
enum class Standing {
    another_users_link,    // to a file or folder anyone may write
    another_users_file,    // mode 0666
    another_users_fifo,    // mode 0666, held open for reading
    another_users_folder,  // mode 0777
    own,                   // a file or folder of the user who runs the program
    folder_owners,         // mode 0666 or 0777
    own_fifo,              // held open for reading
    own_unread_fifo,       // nobody reads it
};

struct PlantedCase {
    std::string name;
    const Setting* setting;
    Standing standing;
    bool by_nobody;
};

std::vector<PlantedCase> planted_cases() {
    const std::map<Standing, const char*> names = {
        {Standing::another_users_link, "another_users_link"},
        {Standing::another_users_file, "another_users_file"},
        {Standing::another_users_fifo, "another_users_fifo"},
        {Standing::another_users_folder, "another_users_folder"},
        {Standing::own, "own"},
        {Standing::folder_owners, "folder_owners"},
        {Standing::own_fifo, "own_fifo"},
        {Standing::own_unread_fifo, "own_unread_fifo"},
    };
    std::vector<PlantedCase> cases;
    for (const Setting& setting : kSettings) {
        for (const auto& [standing, standing_name] : names) {
            // A folder's name is never a FIFO's; a file's never a folder's.
            const bool fifo_only =
                standing == Standing::own_fifo || standing == Standing::own_unread_fifo;
            if (setting.folder ? fifo_only : standing == Standing::another_users_folder) {
                continue;
            }
            for (const bool by_nobody : {false, true}) {
                cases.push_back({std::string(setting.name) + "_" + standing_name +
                                     (by_nobody ? "_by_nobody" : ""),
                                 &setting, standing, by_nobody});
            }
        }
    }
    return cases;
}

// What the program writes into a name of its own outside any shared folder, as root: what
// every output that is written must hold.
struct Written {
    Bytes trace;
    Bytes screenshot;
    Bytes numbered_screenshot;
    Bytes numbered_text;
};

const Written& written_elsewhere() {
    static const Written written = [] {
        ScratchDir dir;
        RunOptions options;
        options.trace = false;
        options.env = {{"BOOKSHOP_TRACE", "trace"},
                       {"BOOKSHOP_SCREENSHOT", "end.png"},
                       {"BOOKSHOP_SCREENS", "screens"},
                       {"BOOKSHOP_SCREEN_TEXTS", "texts"}};
        const RunResult run = run_bookshop(dir.path(), "", options);
        EXPECT_EQ(run.status, 3) << run.err;
        return Written{read_bytes(dir / "trace"), read_bytes(dir / "end.png"),
                       read_bytes(dir / "screens" / "0001.png"),
                       read_bytes(dir / "texts" / "0001.txt")};
    }();
    return written;
}

const Bytes& written_by(const Setting& setting) {
    const Written& written = written_elsewhere();
    const std::string variable = setting.variable;
    return variable == "BOOKSHOP_TRACE"        ? written.trace
           : variable == "BOOKSHOP_SCREENSHOT" ? written.screenshot
           : variable == "BOOKSHOP_SCREENS"    ? written.numbered_screenshot
                                               : written.numbered_text;
}

// Reads all that comes through the FIFO `path` while it lives, so that a writer neither waits
// for a reader nor for room in the pipe: opened before the program starts, read until the
// program has ended and nothing more is left.
class FifoReader {
  public:
    explicit FifoReader(const fs::path& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)),
          thread_([this] { read_until_ended(); }) {}
    ~FifoReader() { static_cast<void>(finish()); }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    // What came, once the program has ended.
    const std::string& finish() {
        if (thread_.joinable()) {
            ended_ = true;
            thread_.join();
            ::close(fd_);
        }
        return got_;
    }

  private:
    void read_until_ended() {
        char chunk[65536];
        for (;;) {
            const bool last_round = ended_;
            ssize_t count = 0;
            while ((count = ::read(fd_, chunk, sizeof chunk)) > 0) {
                got_.append(chunk, static_cast<std::size_t>(count));
            }
            if (last_round) {
                return;
            }
            pollfd ready{fd_, POLLIN, 0};
            // Without a writer the FIFO shows as hung up at once: a short pause instead.
            if (::poll(&ready, 1, 10) > 0 && (ready.revents & POLLIN) == 0) {
                ::usleep(2000);
            }
        }
    }

    int fd_;
    std::atomic<bool> ended_ = false;
    std::string got_;
    std::thread thread_;
};

// What stands at a name: its bytes (a regular file's) or names (a folder's), owner and mode.
struct Look {
    Bytes bytes;
    std::vector<std::string> names;
    uid_t owner = 0;
    unsigned mode = 0;
    bool operator==(const Look&) const = default;
};

Look look_at(const fs::path& path) {
    struct stat status{};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    Look look{{}, {}, status.st_uid, static_cast<unsigned>(status.st_mode & 07777)};
    if (S_ISREG(status.st_mode)) {
        look.bytes = read_bytes(path);
    } else if (S_ISDIR(status.st_mode)) {
        look.names = names_in(path);
    }
    return look;
}

void give(const fs::path& path, uid_t owner, unsigned mode) {
    ASSERT_EQ(::lchown(path.c_str(), owner, kNoGroup), 0) << path;
    if (!fs::is_symlink(path)) {
        ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
    }
}

// What a case needs root for, said where it cannot have it: every case gives the shared
// folder to its owner.
std::string why_root(const PlantedCase& row) {
    if (row.by_nobody) {
        return "needs root to run the program as another user";
    }
    const char* given = nullptr;  // what goes to another user besides the shared folder
    switch (row.standing) {
        case Standing::another_users_link:
            given = "a link";
            break;
        case Standing::another_users_file:
            given = "a file";
            break;
        case Standing::another_users_fifo:
            given = "a FIFO";
            break;
        case Standing::another_users_folder:
            given = "a folder";
            break;
        case Standing::folder_owners:
            given = row.setting->folder ? "a folder" : "a file";
            break;
        case Standing::own:
        case Standing::own_fifo:
        case Standing::own_unread_fifo:
            return "needs root to give the shared folder to another user";
    }
    return std::string("needs root to give ") + given + " to another user";
}

class PlantedOutputs : public ::testing::TestWithParam<PlantedCase> {};

TEST_P(PlantedOutputs,
       AnotherUsersIsRefusedAndLeftAsItIsAndOneOfThisUserOrTheFolderOwnerIsWritten) {
    const PlantedCase& row = GetParam();
    const Setting& setting = *row.setting;
    if (::geteuid() != 0) {
        GTEST_SKIP() << why_root(row);
    }
    ScratchDir dir;
    fs::permissions(dir.path(), fs::perms(0755));
    const RunAs nobody{kNobody, kNoGroup, {}};
    fs::create_directory(dir / "shared");
    give(dir / "shared", kFolderOwner, 01777);
    if (const std::string reason = row.by_nobody ? cannot_run_as(nobody, dir / "shared") : "";
        !reason.empty()) {
        GTEST_SKIP() << reason;
    }
    const uid_t runner = row.by_nobody ? kNobody : ::geteuid();

    // Where another user's link leads: a file or a folder anyone may write into, so that only
    // the rule keeps the program out of it.
    const fs::path victim = dir / "victim";
    if (setting.folder) {
        fs::create_directory(victim);
        give(victim, 0, 0777);
    } else {
        write_bytes(victim, {'v'});
        give(victim, 0, 0666);
    }
    const Look victim_before = look_at(victim);

    const std::string name = std::string("shared/") + setting.output;
    const fs::path output = dir / name;
    const auto make_file = [&](uid_t owner) {
        write_bytes(output, {'o', 'l', 'd'});
        give(output, owner, 0666);
    };
    const auto make_folder = [&](uid_t owner) {
        fs::create_directory(output);
        give(output, owner, 0777);
    };
    const auto make_fifo = [&](uid_t owner) {
        ASSERT_EQ(::mkfifo(output.c_str(), 0666), 0);
        give(output, owner, 0666);
    };
    // What the setting names: a file, or a folder.
    const auto make_output = [&](uid_t owner) {
        setting.folder ? make_folder(owner) : make_file(owner);
    };
    std::string refusal;  // the reason the program must give; empty where it writes
    switch (row.standing) {
        case Standing::another_users_link:
            fs::create_symlink(victim, output);
            give(output, kOtherUser, 0);
            refusal = kLinkRule;
            break;
        case Standing::another_users_file:
            make_file(kOtherUser);
            refusal = setting.folder ? "Not a directory" : kFileRule;
            break;
        case Standing::another_users_fifo:
            make_fifo(kOtherUser);
            refusal = setting.folder ? "Not a directory" : kFifoRule;
            break;
        case Standing::another_users_folder:
            make_folder(kOtherUser);
            refusal = kFolderRule;
            break;
        case Standing::own:
            make_output(runner);
            break;
        case Standing::folder_owners:
            make_output(kFolderOwner);
            break;
        case Standing::own_fifo:
            make_fifo(runner);
            break;
        case Standing::own_unread_fifo:
            make_fifo(runner);
            refusal = kUnreadFifo;
            break;
    }
    const Look before = look_at(output);
    // Read while the program runs, so that a FIFO wrongly written into shows what came
    // instead of keeping the program waiting.
    std::optional<FifoReader> reader;
    if (row.standing == Standing::another_users_fifo || row.standing == Standing::own_fifo) {
        reader.emplace(output);
    }

    RunOptions options;
    options.trace = false;
    options.env[setting.variable] = name;
    if (row.by_nobody) {
        options.run_as = nobody;
    }
    const RunResult run = run_bookshop(dir.path(), "", options);
    ASSERT_NE(run.status, 125) << "could not become the other user";
    const std::string through_fifo = reader ? reader->finish() : "";

    EXPECT_EQ(names_in(dir / "shared"), std::vector<std::string>{setting.output})
        << "a file is left beside the output";
    EXPECT_EQ(look_at(victim), victim_before) << "written through another user's link";
    if (!refusal.empty()) {
        EXPECT_EQ(run.status, setting.refused_status);
        EXPECT_EQ(run.err, setting.refusal(name, refusal));
        EXPECT_EQ(look_at(output), before) << "the refused output was changed";
        EXPECT_EQ(through_fifo, "") << "the refused FIFO was written into";
        return;
    }
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, kInputEnded);
    const Bytes& expected = written_by(setting);
    ASSERT_FALSE(expected.empty());
    if (row.standing == Standing::own_fifo) {
        EXPECT_EQ(Bytes(through_fifo.begin(), through_fifo.end()), expected);
    } else if (setting.folder) {
        const fs::path numbered =
            output /
            (setting.variable == std::string("BOOKSHOP_SCREENS") ? "0001.png" : "0001.txt");
        EXPECT_EQ(names_in(output), std::vector<std::string>{numbered.filename().string()});
        EXPECT_EQ(read_bytes(numbered), expected);
    } else {
        EXPECT_EQ(read_bytes(output), expected);
    }
    EXPECT_EQ(look_at(output).owner, before.owner) << "the output changed hands";
}

INSTANTIATE_TEST_SUITE_P(InASharedFolder, PlantedOutputs, ::testing::ValuesIn(planted_cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace bookshop::testing
