// A real file system on a loop device on the block recorder's disk
// (tests/block_recorder/block_recorder.cpp), made, mounted and recorded for one change; and
// the states a power cut may leave of it, each made a disk of its own and mounted.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/block_recorder/block_log.h"
#include "tests/block_recorder/crash_states.h"
#include "tests/block_recorder/disk_devices.h"

namespace bookshop::testing {

// The disk's size: large enough for each file system's least (XFS's is 300 MiB) and for
// mkfs.ext4's defaults to give 4 KiB blocks; sparse, so only what is written takes room.
inline constexpr off_t kDiskSize = 512LL << 20;

class RecordedDisk {
  public:
    // Everything lives in `folder` (which the cleanup warden undoes however the test ends).
    RecordedDisk(FileSystemKind kind, std::filesystem::path folder);
    ~RecordedDisk();
    RecordedDisk(const RecordedDisk&) = delete;
    RecordedDisk& operator=(const RecordedDisk&) = delete;

    // Makes the file system on a fresh image, serves the image through the recorder, sets up
    // a loop device on it and mounts it, with an empty folder "shop" on it. The reason it
    // failed, else empty; `missing_kernel_support()` tells a kernel without the file system.
    [[nodiscard]] std::string set_up();
    bool missing_kernel_support() const { return missing_kernel_support_; }
    // The stock's folder on the recorded file system.
    std::filesystem::path shop() const { return mounted_ / "shop"; }

    // Flushes the file system, then has the recorder copy the disk as it stands (the base of
    // every state) and record from there.
    [[nodiscard]] std::string start_recording();
    // Notes this moment in the log, between the requests before it and after it.
    [[nodiscard]] std::string mark(const std::string& label);
    [[nodiscard]] std::string stop_recording();
    // Unmounts the file system, lets the loop device go and ends the recorder.
    [[nodiscard]] std::string take_down();

    const std::filesystem::path& base_image() const { return base_; }
    pid_t recorder() const { return recorder_; }
    const std::filesystem::path& log() const { return log_; }

  private:
    [[nodiscard]] std::string command(const std::string& line);
    [[nodiscard]] std::string start_recorder();

    FileSystemKind kind_;
    std::filesystem::path folder_, image_, served_, mounted_, base_, log_;
    pid_t recorder_ = -1;
    LoopDevice loop_;
    Mount mount_;
    bool missing_kernel_support_ = false;
};

// One state of the recorded disk at a time, made from the base and the state's writes into
// an image of its own, on a loop device of its own, mounted (the file system replaying its
// journal as after any cut).
class StateDisk {
  public:
    StateDisk(FileSystemKind kind, std::filesystem::path folder);
    ~StateDisk();
    StateDisk(const StateDisk&) = delete;
    StateDisk& operator=(const StateDisk&) = delete;

    // The reason it failed, else empty.
    [[nodiscard]] std::string mount(const std::filesystem::path& base,
                                    const std::vector<BlockEntry>& log, const CrashState& state);
    [[nodiscard]] std::string unmount();
    std::filesystem::path shop() const { return mounted_ / "shop"; }

  private:
    FileSystemKind kind_;
    std::filesystem::path image_, mounted_;
    LoopDevice loop_;
    Mount mount_;
};

}  // namespace bookshop::testing
