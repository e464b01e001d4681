// Loop devices through /dev/loop-control and LOOP_CONFIGURE, mounts through mount(2), and
// the file systems' own tools for making them.
#include "tests/block_recorder/disk_devices.h"

#include <fcntl.h>
#include <linux/btrfs.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

namespace bookshop::testing {

namespace {

// The text for errno as it stands at the moment of the call: any system call made between the
// failure and this one can replace the reason.
std::string reason(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Looks in the same sbin folders that run_tool adds to PATH, so a tool found here is also found
// there.
bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/sbin:/usr/bin:/sbin:/bin";
    folders += ":/usr/sbin:/sbin";
    for (std::size_t start = 0; start <= folders.size();) {
        // The last folder has no colon after it: find gives npos, min turns that into the string's
        // length, and start then passes the end and stops the loop. For "/a:/b" the pieces are 0-2
        // and 3-5, then start is 6. Empty pieces are skipped.
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

}  // namespace

// Runs the command with stdin from /dev/null and collects stdout and stderr, interleaved, through
// one pipe. Status 127 stands for a pipe, fork or exec that failed, as in a shell.
ToolRun run_tool(const std::vector<std::string>& command) {
    int output[2];
    // Close-on-exec keeps the pipe's own descriptors out of the tool. The copies dup2 makes lack
    // that flag, so they stay open across exec as its stdout and stderr.
    if (::pipe2(output, O_CLOEXEC) != 0) {
        return {127, reason("pipe")};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        const int nothing = ::open("/dev/null", O_RDONLY);
        ::dup2(nothing, 0);
        ::dup2(output[1], 1);
        ::dup2(output[1], 2);
        std::vector<char*> argv;
        for (const std::string& word : command) {
            argv.push_back(const_cast<char*>(word.c_str()));
        }
        argv.push_back(nullptr);
        // The tools live in sbin, which a plain user's PATH may lack.
        const std::string path =
            std::string(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin") +
            ":/usr/sbin:/sbin";
        ::setenv("PATH", path.c_str(), 1);
        ::execvp(argv[0], argv.data());
        // Reached only if execvp failed. _exit skips the exit handlers and the stdio buffers
        // copied from the parent, which would otherwise run or be flushed twice.
        _exit(127);
    }
    ::close(output[1]);
    ToolRun run;
    char chunk[4096];
    // Reads to the end before waiting: a tool that fills the pipe would block, and waitpid would
    // never return. The end comes only once every write end is closed, hence the parent's close
    // above. After a failed fork it comes at once.
    for (ssize_t got; (got = ::read(output[0], chunk, sizeof chunk)) != 0;) {
        if (got < 0 && errno != EINTR) {
            break;
        }
        if (got > 0) {
            run.output.append(chunk, static_cast<std::size_t>(got));
        }
    }
    ::close(output[0]);
    if (child < 0) {
        return {127, reason("fork")};
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A tool killed by a signal reports 128 plus its number: SIGKILL (9) gives 137.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

LoopDevice::~LoopDevice() {
    static_cast<void>(detach());
}

// The descriptor marks ownership: with -1 left in the source, its destructor detaches nothing.
LoopDevice::LoopDevice(LoopDevice&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {
    other.path_.clear();
}

LoopDevice& LoopDevice::operator=(LoopDevice&& other) noexcept {
    if (this != &other) {
        static_cast<void>(detach());
        path_ = std::move(other.path_);
        other.path_.clear();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

// Returns the reason for failure, or empty once this object holds the device. Whatever it held
// before is detached first.
std::string LoopDevice::attach(const std::filesystem::path& file, bool direct_io) {
    if (const std::string failed = detach(); !failed.empty()) {
        return failed;
    }
    const int backing = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (backing < 0) {
        return reason(file.string());
    }
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    if (control < 0) {
        ::close(backing);
        return reason("/dev/loop-control");
    }
    std::string failure;
    // Other programs set up loop devices too: a free one may be taken before it is ours.
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        // This only names a free index and reserves nothing; LOOP_CONFIGURE below is what claims
        // it. EBUSY there means another program was faster, so the loop asks for a new index, up
        // to 100 times.
        const int index = ::ioctl(control, LOOP_CTL_GET_FREE);
        if (index < 0) {
            failure = reason("no free loop device");
            break;
        }
        const std::string device = "/dev/loop" + std::to_string(index);
        const int fd = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            failure = reason(device);
            continue;
        }
        loop_config config{};
        config.fd = static_cast<std::uint32_t>(backing);
        // With autoclear the kernel detaches the device when its last user closes it, so it goes
        // away even if this process is killed. Keeping fd_ open is what holds it until then.
        config.info.lo_flags = LO_FLAGS_AUTOCLEAR | (direct_io ? LO_FLAGS_DIRECT_IO : 0);
        std::strncpy(reinterpret_cast<char*>(config.info.lo_file_name), file.c_str(),
                     LO_NAME_SIZE - 1);
        if (::ioctl(fd, LOOP_CONFIGURE, &config) == 0) {
            fd_ = fd;
            path_ = device;
        } else {
            failure = reason("setting up " + device + " on " + file.string());
            const bool taken = errno == EBUSY;
            ::close(fd);
            if (!taken) {
                break;
            }
        }
    }
    ::close(control);
    ::close(backing);
    // Judged by fd_, not by the text: failure may still hold the reason of an earlier attempt that
    // a later one made good.
    return fd_ >= 0 ? "" : failure;
}

// Ownership ends here even when a reason is returned, so a second call does nothing and returns
// empty.
std::string LoopDevice::detach() {
    if (fd_ < 0) {
        return "";
    }
    // A device still open elsewhere clears itself once the last user lets it go.
    std::string failure;
    if (::ioctl(fd_, LOOP_CLR_FD) != 0 && errno != ENXIO && errno != EBUSY) {
        failure = reason("detaching " + path_);
    }
    ::close(fd_);
    fd_ = -1;
    path_.clear();
    return failure;
}

Mount::~Mount() {
    static_cast<void>(unmount());
}

std::string Mount::mount(const std::string& device, const std::filesystem::path& at,
                         const std::string& type, const std::string& options,
                         bool* missing_kernel_support) {
    if (const std::string failed = unmount(); !failed.empty()) {
        return failed;
    }
    if (::mount(device.c_str(), at.c_str(), type.c_str(), 0, options.c_str()) != 0) {
        // Written only when mount(2) itself fails, so the caller must set a starting value. ENODEV
        // means the kernel does not know this file system type.
        if (missing_kernel_support != nullptr) {
            *missing_kernel_support = errno == ENODEV;
        }
        return reason("mounting " + device + " (" + type + ") at " + at.string());
    }
    at_ = at;
    return "";
}

std::string Mount::unmount() {
    if (at_.empty()) {
        return "";
    }
    const std::string failure = unmount_path(at_);
    // Forgotten whether or not the unmount worked; the destructor will not try again.
    at_.clear();
    return failure;
}

// Waits out a busy mount for about 5 seconds (500 tries, 10 ms apart). A path that is missing or
// is no mount point counts as done, so repeating the call does no harm.
std::string unmount_path(const std::filesystem::path& at) {
    for (int attempt = 0; attempt < 500; ++attempt) {
        if (::umount2(at.c_str(), 0) == 0 || errno == EINVAL || errno == ENOENT) {
            return "";
        }
        if (errno != EBUSY) {
            return reason("unmounting " + at.string());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The last resort takes the mount out of the tree at once, but the kernel finishes only when
    // its last user is gone. An empty result therefore does not prove that the device is free.
    if (::umount2(at.c_str(), MNT_DETACH) == 0) {
        return "";
    }
    return reason("unmounting " + at.string());
}

// The first word of each command must be the program itself, since cannot_record_blocks looks it
// up on the path.
const std::vector<FileSystemKind>& file_system_kinds() {
    // ext4 zeroes its inode tables in the background after a mount when mkfs left that for
    // later; noinit_itable keeps those writes out of the recording.
    static const std::vector<FileSystemKind> kinds = {
        {"ext4", {"mkfs.ext4", "-q", "-F"}, "noinit_itable", false},
        // Every state of one disk has its UUID: XFS refuses a second mount of one unless told.
        {"xfs", {"mkfs.xfs", "-q", "-f"}, "nouuid", false},
        {"btrfs", {"mkfs.btrfs", "-q", "-f"}, "", true},
    };
    return kinds;
}

std::string forget_btrfs_device(const std::string& device) {
    const int control = ::open("/dev/btrfs-control", O_RDWR | O_CLOEXEC);
    if (control < 0) {
        return reason("/dev/btrfs-control");
    }
    btrfs_ioctl_vol_args arguments{};
    std::strncpy(arguments.name, device.c_str(), BTRFS_PATH_NAME_MAX);
    // The reason is taken before the close, which could change errno.
    const bool forgotten = ::ioctl(control, BTRFS_IOC_FORGET_DEV, &arguments) == 0;
    const std::string failure = forgotten ? "" : reason("forgetting " + device);
    ::close(control);
    return failure;
}

// Empty if recording can be tried. Kernel support for the file system is not checked here; it
// shows only when Mount::mount fails.
std::string cannot_record_blocks(const FileSystemKind& kind) {
    if (::geteuid() != 0) {
        return "needs root, to set up loop devices and mount file systems";
    }
    if (::access("/dev/loop-control", R_OK | W_OK) != 0) {
        return "no loop devices here (/dev/loop-control: " + std::string(std::strerror(errno)) +
               ")";
    }
    // Opened rather than just checked for access, because the device node can exist with no driver
    // behind it.
    const int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fuse < 0) {
        return "no FUSE here (/dev/fuse: " + std::string(std::strerror(errno)) + ")";
    }
    ::close(fuse);
    if (!on_path(kind.make.front())) {
        return kind.make.front() + " is not installed";
    }
    return "";
}

}  // namespace bookshop::testing
