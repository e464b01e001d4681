// Loop devices, mounts and the file systems the power-cut tests make on them, as root.
// Each is undone when its object ends; what a killed test leaves is undone by the cleanup
// warden (tests/block_recorder/cleanup_warden.h).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace bookshop::testing {

// What a command printed and how it ended.
struct ToolRun {
    int status = -1;     // exit status, or 128 + signal
    std::string output;  // standard output and standard error together
};

// Runs a system tool (mkfs, say), its input empty.
ToolRun run_tool(const std::vector<std::string>& command);

// A loop device on a file, for as long as this lives (and not a moment longer once nothing
// has it open: the device is set to clear itself).
class LoopDevice {
  public:
    LoopDevice() = default;
    ~LoopDevice();
    LoopDevice(LoopDevice&& other) noexcept;
    LoopDevice& operator=(LoopDevice&& other) noexcept;

    // Sets up a free loop device on `file`; `direct_io` sends its requests past the page
    // cache, as they come. The reason it failed, else empty.
    [[nodiscard]] std::string attach(const std::filesystem::path& file, bool direct_io);
    // Lets the device go; the reason it failed, else empty.
    [[nodiscard]] std::string detach();
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    int fd_ = -1;
};

// A file system mounted for as long as this lives.
class Mount {
  public:
    Mount() = default;
    ~Mount();
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;

    // The reason it failed, else empty. `missing_kernel_support` is set when the kernel has
    // no such file system.
    [[nodiscard]] std::string mount(const std::string& device, const std::filesystem::path& at,
                                    const std::string& type, const std::string& options,
                                    bool* missing_kernel_support = nullptr);
    // The reason it failed, else empty.
    [[nodiscard]] std::string unmount();
    bool mounted() const { return !at_.empty(); }

  private:
    std::filesystem::path at_;
};

// Unmounts `at`, waiting a while for whoever still uses it, then detaching it from the tree
// where it stays busy; the reason it failed, else empty.
[[nodiscard]] std::string unmount_path(const std::filesystem::path& at);

// A file system as the tests make and mount it: by its tool's defaults, with the options
// each mount needs.
struct FileSystemKind {
    std::string name;               // the type mount(2) takes, and the test's name for it
    std::vector<std::string> make;  // the mkfs command, before the image's path
    std::string mount_options;
    // btrfs keeps every device it has seen in a list of its own; a device that is gone is
    // taken off it, so that the next device with the same file system is not taken for it.
    bool forget_device = false;
};

const std::vector<FileSystemKind>& file_system_kinds();

// Takes a btrfs device off the kernel's list of known devices; the reason it failed, else
// empty.
[[nodiscard]] std::string forget_btrfs_device(const std::string& device);

// Why the block-level tests cannot run on this machine (not root, no loop devices, no FUSE,
// no mkfs for `kind`), else empty.
std::string cannot_record_blocks(const FileSystemKind& kind);

}  // namespace bookshop::testing
