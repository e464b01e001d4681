// A block-level test killed in the middle leaves nothing: its file systems unmounted, its
// loop devices let go, its recorder ended and its folder removed, by the cleanup warden.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "tests/block_recorder/cleanup_warden.h"
#include "tests/block_recorder/disk_devices.h"
#include "tests/support/program_run.h"

namespace bookshop::testing {
namespace {

namespace fs = std::filesystem;

// A process that is gone, or only waits to be reaped.
bool ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string number, name, state;
    return !(stat >> number >> name >> state) || state == "Z";
}

TEST(KilledSession, LeavesNoMountNoLoopDeviceNoRecorderNoFolder) {
    if (const std::string reason = cannot_record_blocks(file_system_kinds().front());
        !reason.empty()) {
        GTEST_SKIP() << reason;
    }
    const ScratchDir scratch;
    const fs::path folder = scratch / "session";
    fs::create_directories(folder);
    // Should this test fail on the way, its own warden undoes the holder's leftovers.
    ASSERT_EQ(undo_when_process_ends(folder), "");
    int said[2];
    ASSERT_EQ(::pipe2(said, O_CLOEXEC), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        ::dup2(said[1], 1);
        ::execl(BOOKSHOP_BLOCK_SESSION_HOLDER, BOOKSHOP_BLOCK_SESSION_HOLDER, folder.c_str(),
                static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(said[1]);
    std::string line;
    char byte = 0;
    while (::read(said[0], &byte, 1) == 1 && byte != '\n') {
        line += byte;
    }
    ::close(said[0]);
    ASSERT_EQ(line.rfind("ready ", 0), 0u) << "the holder did not get ready: " << line;
    const pid_t recorder = std::stoi(line.substr(6));
    EXPECT_EQ(mounts_under(folder).size(), 3u) << "the recorder's, the recorded and the state's";
    EXPECT_EQ(loop_devices_under(folder).size(), 2u);

    ASSERT_EQ(::kill(holder, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < give_up && (fs::exists(folder) || !ended(recorder))) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(mounts_under(folder).size(), 0u);
    EXPECT_EQ(loop_devices_under(folder).size(), 0u);
    EXPECT_TRUE(ended(recorder)) << "the recorder still runs";
    EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
}  // namespace bookshop::testing
