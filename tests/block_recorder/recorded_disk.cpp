// The recorded disk's life: image, file system, recorder, loop device, mount; and each
// state of it made an image of its own and mounted.
#include "tests/block_recorder/recorded_disk.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

#include "tests/block_recorder/sparse_copy.h"

namespace bookshop::testing {

namespace {

namespace fs = std::filesystem;

// Reads errno when called, so it must come before any other call that could change errno; callers
// here build the message first and close their descriptor after.
std::string reason(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

std::string text_of_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh sparse file of the disk's size.
std::string make_image(const fs::path& path) {
    // O_TRUNC empties any earlier image, and ftruncate then grows the empty file to kDiskSize
    // without writing data, so the whole disk begins as one hole.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::ftruncate(fd, kDiskSize) != 0) {
        const std::string failure = reason(path.string());
        if (fd >= 0) {
            ::close(fd);
        }
        return failure;
    }
    return ::close(fd) == 0 ? "" : reason(path.string());
}

// Gives an exit status as it is and a death by signal as 128 plus the signal: exit 127 gives 127,
// SIGKILL (9) gives 137. A wait broken by a signal is taken up again; any other failure gives -1.
int wait_for(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

// The paths are built from the member folder_, not from the parameter, which has been moved from
// by then. This works because folder_ is declared before them in the class; keep that order.
RecordedDisk::RecordedDisk(FileSystemKind kind, fs::path folder)
    : kind_(std::move(kind)),
      folder_(std::move(folder)),
      image_(folder_ / "image"),
      served_(folder_ / "served"),
      mounted_(folder_ / "recorded"),
      base_(folder_ / "base"),
      log_(folder_ / "blocks.log") {}

// A destructor cannot return the failure, so a test that wants to know of it calls take_down()
// itself. After that call recorder_ is -1, and this second run leaves the recorder alone.
RecordedDisk::~RecordedDisk() {
    static_cast<void>(take_down());
}

// Forks the recorder and waits until it writes one byte to descriptor 3, its sign that the disk is
// served. Until then there is no served disk for set_up() to put a loop device on.
std::string RecordedDisk::start_recorder() {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        return reason("pipe");
    }
    const fs::path said = folder_ / "recorder.out";
    recorder_ = ::fork();
    if (recorder_ == 0) {
        const int out = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ::dup2(nothing, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::dup2(ready[1], 3);
        ::execl(BOOKSHOP_BLOCK_RECORDER, BOOKSHOP_BLOCK_RECORDER, image_.c_str(), served_.c_str(),
                "3", static_cast<char*>(nullptr));
        // Reached only if exec failed. _exit skips the exit handlers and the stdio buffers the
        // child copied from the test, which would otherwise be flushed twice.
        _exit(127);
    }
    ::close(ready[1]);
    if (recorder_ < 0) {
        ::close(ready[0]);
        return reason("fork");
    }
    pollfd waiting{ready[0], POLLIN, 0};
    char mounted = 0;
    // The parent's write end is closed by now, so a recorder that dies early closes the pipe: poll
    // wakes, read returns 0, and the failure is known at once, not after the 30 seconds.
    const bool up = ::poll(&waiting, 1, 30000) == 1 && ::read(ready[0], &mounted, 1) == 1;
    ::close(ready[0]);
    if (!up) {
        ::kill(recorder_, SIGKILL);
        // Reaped before its output is read, so the message holds all it printed. With recorder_
        // back at -1, take_down() will not wait for it again.
        wait_for(recorder_);
        recorder_ = -1;
        return "the block recorder did not start: " + text_of_file(said);
    }
    return "";
}

// Each layer needs the one before it, so the order is fixed. A failure returns at once and leaves
// the finished layers standing for take_down() or the destructor to undo.
std::string RecordedDisk::set_up() {
    std::error_code error;
    for (const fs::path& folder : {served_, mounted_}) {
        // create_directories also returns false for a folder that already exists, so only false
        // together with an error is a failure.
        if (!fs::create_directories(folder, error) && error) {
            return folder.string() + ": " + error.message();
        }
    }
    if (std::string failure = make_image(image_); !failure.empty()) {
        return failure;
    }
    std::vector<std::string> make = kind_.make;
    make.push_back(image_.string());
    if (const ToolRun made = run_tool(make); made.status != 0) {
        return kind_.make.front() + " failed: " + made.output;
    }
    if (std::string failure = start_recorder(); !failure.empty()) {
        return failure;
    }
    if (std::string failure = loop_.attach(served_ / "disk", true); !failure.empty()) {
        return failure;
    }
    if (std::string failure = mount_.mount(loop_.path(), mounted_, kind_.name, kind_.mount_options,
                                           &missing_kernel_support_);
        !failure.empty()) {
        return failure;
    }
    if (!fs::create_directory(shop(), error)) {
        return shop().string() + ": " + error.message();
    }
    return "";
}

// Sends one line to the recorder's control file in a single write, opening the file anew for each
// command. A failed write is reported as a refusal, with errno as its reason.
std::string RecordedDisk::command(const std::string& line) {
    const fs::path control = served_ / "control";
    const int fd = ::open(control.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return reason(control.string());
    }
    const std::string text = line + "\n";
    const bool taken = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const std::string failure = taken ? "" : reason("the recorder refused '" + line + "'");
    ::close(fd);
    return failure;
}

std::string RecordedDisk::start_recording() {
    // syncfs takes any open descriptor on the file system. Without this flush, writes still held
    // in memory, such as the making of "shop", would be missing from the base and turn up in the
    // log as if they belonged to the recorded change.
    const int fd = ::open(mounted_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::syncfs(fd) != 0) {
        const std::string failure = reason("syncing " + mounted_.string());
        if (fd >= 0) {
            ::close(fd);
        }
        return failure;
    }
    ::close(fd);
    return command("start " + base_.string() + " " + log_.string());
}

std::string RecordedDisk::mark(const std::string& label) {
    return command("mark " + label);
}

std::string RecordedDisk::stop_recording() {
    return command("stop");
}

// Undoes set_up() from the top layer down. A failed step does not stop the later ones, and the
// first failure is the one returned.
std::string RecordedDisk::take_down() {
    std::string failure = mount_.unmount();
    // Done before the detach, while loop_ still has the device's path to give.
    if (kind_.forget_device && !loop_.path().empty()) {
        static_cast<void>(forget_btrfs_device(loop_.path()));
    }
    // The detach stands in the if's first part, so it runs whatever failed before; the condition
    // only decides whether its failure is kept. The unmounting of served_ below works the same
    // way.
    if (std::string detached = loop_.detach(); failure.empty()) {
        failure = detached;
    }
    if (recorder_ > 0) {
        // The loop device lets the served disk go as it clears itself: the recorder's mount
        // may stay busy a moment longer.
        if (std::string unmounted = unmount_path(served_); failure.empty()) {
            failure = unmounted;
        }
        // No signal is sent: the recorder must end by itself once served_ is unmounted, and this
        // wait has no time limit.
        const int status = wait_for(recorder_);
        recorder_ = -1;
        if (status != 0 && failure.empty()) {
            failure = "the block recorder ended with status " + std::to_string(status) + ": " +
                      text_of_file(folder_ / "recorder.out");
        }
    }
    return failure;
}

StateDisk::StateDisk(FileSystemKind kind, fs::path folder)
    : kind_(std::move(kind)), image_(folder / "state"), mounted_(folder / "state-mounted") {
    // A constructor has no result to give the error in, so a folder that could not be made is left
    // to show when mount() needs it.
    std::error_code ignored;
    fs::create_directories(mounted_, ignored);
}

StateDisk::~StateDisk() {
    static_cast<void>(unmount());
}

// Lets go of the last state first, so one object can go through many states in turn. The image is
// complete and its descriptor closed before the loop device is set up on it.
std::string StateDisk::mount(const fs::path& base, const std::vector<BlockEntry>& log,
                             const CrashState& state) {
    if (std::string failure = unmount(); !failure.empty()) {
        return failure;
    }
    // A new file each time: nothing of the last state's device can reach this one.
    std::error_code ignored;
    fs::remove(image_, ignored);
    if (!copy_sparse(base, image_)) {
        return reason("copying " + base.string());
    }
    const int fd = ::open(image_.c_str(), O_RDWR | O_CLOEXEC);
    const bool made = fd >= 0 && apply_state(fd, log, state);
    if (fd >= 0) {
        ::close(fd);
    }
    if (!made) {
        return reason("writing the state into " + image_.string());
    }
    // No recorder stands beneath this device, so its requests need not bypass the page cache.
    if (std::string failure = loop_.attach(image_, false); !failure.empty()) {
        return failure;
    }
    // If this fails, the loop device stays attached until the next mount(), unmount() or the
    // destructor lets it go.
    return mount_.mount(loop_.path(), mounted_, kind_.name, kind_.mount_options);
}

// Tries the detach even when the unmount failed, and returns the first failure.
std::string StateDisk::unmount() {
    std::string failure = mount_.unmount();
    if (kind_.forget_device && !loop_.path().empty()) {
        static_cast<void>(forget_btrfs_device(loop_.path()));
    }
    if (std::string detached = loop_.detach(); failure.empty()) {
        failure = detached;
    }
    return failure;
}

}  // namespace bookshop::testing
