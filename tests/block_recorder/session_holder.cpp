// bookshop-block-session-holder: sets up all that a block-level power-cut test stands on
// (the recorder's disk with ext4 mounted on it, recording, and a state of it mounted beside)
// in FOLDER, says "ready RECORDER-PID" and waits to be killed, for the test that a killed
// test leaves nothing behind (tests/block_recorder/killed_session_test.cpp).
//   bookshop-block-session-holder FOLDER
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "tests/block_recorder/cleanup_warden.h"
#include "tests/block_recorder/recorded_disk.h"

int main(int argc, char** argv) {
    using namespace bookshop::testing;
    if (argc != 2) {
        std::fprintf(stderr, "usage: bookshop-block-session-holder FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const FileSystemKind& ext4 = file_system_kinds().front();
    RecordedDisk disk(ext4, folder);
    StateDisk state(ext4, folder);
    std::string failure = undo_when_process_ends(folder);
    for (const auto& step : {+[](RecordedDisk& each) { return each.set_up(); },
                             +[](RecordedDisk& each) { return each.start_recording(); },
                             +[](RecordedDisk& each) { return each.mark("1"); }}) {
        if (failure.empty()) {
            failure = step(disk);
        }
    }
    if (failure.empty()) {
        failure = state.mount(disk.base_image(), {}, {});
    }
    if (!failure.empty()) {
        std::fprintf(stderr, "bookshop-block-session-holder: %s\n", failure.c_str());
        return 1;
    }
    std::printf("ready %d\n", static_cast<int>(disk.recorder()));
    std::fflush(stdout);
    for (;;) {
        ::pause();
    }
}
