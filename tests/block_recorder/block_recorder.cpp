// bookshop-block-recorder: a FUSE file system of one disk image, for the power-cut tests on
// real file systems. It serves MOUNT-POINT/disk, the image, for a loop device to stand on,
// and records every write, zeroed range and flush the loop device sends it, in order, once
// told to. MOUNT-POINT/control takes one command per write:
//   start BASE LOG   copies the image to BASE as it stands, then records into LOG
//   mark LABEL       notes the moment in the log (a program's report, say)
//   stop             ends the recording, the log complete on its file
// It serves one request at a time, so the log's order is the order the disk was given them,
// and a command falls between the requests before and after it.
//   bookshop-block-recorder IMAGE MOUNT-POINT READY-FD
// READY-FD gets one byte once the file system is mounted; the recorder ends when it is
// unmounted.
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "tests/block_recorder/block_log.h"
#include "tests/block_recorder/sparse_copy.h"

namespace bookshop::testing {
namespace {

constexpr std::string_view kDisk = "/disk";
constexpr std::string_view kControl = "/control";

struct Recorder {
    int image = -1;
    off_t size = 0;
    BlockLogWriter log;
};

Recorder& recorder() {
    return *static_cast<Recorder*>(fuse_get_context()->private_data);
}

int recorder_getattr(const char* path, struct stat* status, fuse_file_info*) {
    std::memset(status, 0, sizeof *status);
    const std::string_view name(path);
    if (name == "/") {
        status->st_mode = S_IFDIR | 0700;
        status->st_nlink = 2;
    } else if (name == kDisk) {
        status->st_mode = S_IFREG | 0600;
        status->st_nlink = 1;
        status->st_size = recorder().size;
    } else if (name == kControl) {
        status->st_mode = S_IFREG | 0200;
        status->st_nlink = 1;
    } else {
        return -ENOENT;
    }
    return 0;
}

int recorder_readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
                     fuse_readdir_flags) {
    if (std::string_view(path) != "/") {
        return -ENOTDIR;
    }
    for (const char* name : {".", "..", kDisk.data() + 1, kControl.data() + 1}) {
        fill(buffer, name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    }
    return 0;
}

int recorder_open(const char* path, fuse_file_info* file) {
    const std::string_view name(path);
    if (name != kDisk && name != kControl) {
        return -ENOENT;
    }
    // Every request reaches the recorder: nothing of the disk is kept in the kernel's cache.
    file->direct_io = 1;
    return 0;
}

int recorder_truncate(const char* path, off_t, fuse_file_info*) {
    // The control file is written with O_TRUNC by a shell's redirection; the disk's size is fixed.
    return std::string_view(path) == kControl ? 0 : -EPERM;
}

int recorder_read(const char* path, char* buffer, std::size_t size, off_t offset, fuse_file_info*) {
    if (std::string_view(path) != kDisk) {
        return -EACCES;
    }
    const ssize_t got = ::pread(recorder().image, buffer, size, offset);
    return got < 0 ? -errno : static_cast<int>(got);
}

// One command of the control file; false when it cannot be carried out.
bool run_command(Recorder& state, std::string_view command) {
    while (!command.empty() && (command.back() == '\n' || command.back() == '\r')) {
        command.remove_suffix(1);
    }
    const std::size_t blank = command.find(' ');
    const std::string_view verb = command.substr(0, blank);
    const std::string_view rest = blank == std::string_view::npos ? "" : command.substr(blank + 1);
    if (verb == "start") {
        const std::size_t second = rest.find(' ');
        if (second == std::string_view::npos) {
            return false;
        }
        const std::string base(rest.substr(0, second));
        const std::string log(rest.substr(second + 1));
        return copy_sparse("/proc/self/fd/" + std::to_string(state.image), base) &&
               state.log.open(log);
    }
    if (verb == "mark") {
        return state.log.mark(std::string(rest));
    }
    if (verb == "stop") {
        return state.log.close();
    }
    return false;
}

int recorder_write(const char* path, const char* bytes, std::size_t size, off_t offset,
                   fuse_file_info*) {
    Recorder& state = recorder();
    if (std::string_view(path) == kControl) {
        return run_command(state, std::string_view(bytes, size)) ? static_cast<int>(size) : -EIO;
    }
    if (std::string_view(path) != kDisk) {
        return -EACCES;
    }
    if (offset < 0 || static_cast<off_t>(offset + size) > state.size) {
        return -ENOSPC;
    }
    for (std::size_t put = 0; put < size;) {
        const ssize_t written = ::pwrite(state.image, bytes + put, size - put, offset + put);
        if (written < 0) {
            return -errno;
        }
        put += static_cast<std::size_t>(written);
    }
    if (state.log.is_open() && !state.log.write(offset, bytes, size)) {
        return -EIO;
    }
    return static_cast<int>(size);
}

int recorder_fsync(const char* path, int, fuse_file_info*) {
    Recorder& state = recorder();
    if (std::string_view(path) != kDisk) {
        return 0;
    }
    // The image itself need not reach the host's disk: the log is what a cut is made from.
    if (state.log.is_open() && !state.log.flush()) {
        return -EIO;
    }
    return 0;
}

// A discard or a range of zeros (the loop device's REQ_OP_DISCARD and WRITE_ZEROES): the
// range reads back as zeros from then on.
int recorder_fallocate(const char* path, int mode, off_t offset, off_t length, fuse_file_info*) {
    Recorder& state = recorder();
    if (std::string_view(path) != kDisk) {
        return -EACCES;
    }
    if ((mode & (FALLOC_FL_PUNCH_HOLE | FALLOC_FL_ZERO_RANGE)) == 0) {
        return -EOPNOTSUPP;
    }
    if (::fallocate(state.image, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, offset, length) != 0) {
        return -errno;
    }
    if (state.log.is_open() &&
        !state.log.zero(static_cast<std::uint64_t>(offset), static_cast<std::uint64_t>(length))) {
        return -EIO;
    }
    return 0;
}

fuse_operations recorder_operations() {
    fuse_operations operations{};
    operations.getattr = recorder_getattr;
    operations.truncate = recorder_truncate;
    operations.open = recorder_open;
    operations.read = recorder_read;
    operations.write = recorder_write;
    operations.fsync = recorder_fsync;
    operations.readdir = recorder_readdir;
    operations.fallocate = recorder_fallocate;
    return operations;
}

int run(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bookshop-block-recorder IMAGE MOUNT-POINT READY-FD\n");
        return 2;
    }
    Recorder state;
    state.image = ::open(argv[1], O_RDWR | O_CLOEXEC);
    struct stat status{};
    if (state.image < 0 || ::fstat(state.image, &status) != 0) {
        std::fprintf(stderr, "bookshop-block-recorder: %s: %s\n", argv[1], std::strerror(errno));
        return 2;
    }
    state.size = status.st_size;
    const int ready = std::atoi(argv[3]);

    char program[] = "bookshop-block-recorder";
    char* fuse_argv[] = {program, nullptr};
    fuse_args args = FUSE_ARGS_INIT(1, fuse_argv);
    const fuse_operations operations = recorder_operations();
    fuse* file_system = fuse_new(&args, &operations, sizeof operations, &state);
    if (file_system == nullptr || fuse_mount(file_system, argv[2]) != 0) {
        std::fprintf(stderr, "bookshop-block-recorder: cannot mount %s\n", argv[2]);
        return 2;
    }
    const char mounted = 1;
    const bool told = ::write(ready, &mounted, 1) == 1;
    ::close(ready);
    int status_of_loop = 1;
    if (told && fuse_set_signal_handlers(fuse_get_session(file_system)) == 0) {
        status_of_loop = fuse_loop(file_system);  // one request at a time
        fuse_remove_signal_handlers(fuse_get_session(file_system));
    }
    fuse_unmount(file_system);
    fuse_destroy(file_system);
    const bool log_complete = state.log.close();
    return status_of_loop == 0 && log_complete ? 0 : 1;
}

}  // namespace
}  // namespace bookshop::testing

int main(int argc, char** argv) {
    return bookshop::testing::run(argc, argv);
}
