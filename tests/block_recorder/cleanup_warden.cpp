// The cleanup warden: a process started twice removed from the test (so no kill of the
// test's process tree reaches it), in a session of its own, that reads the folders to undo
// from a pipe and undoes them when the pipe ends, which is when the test process has ended.
#include "tests/block_recorder/cleanup_warden.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace bookshop::testing {

namespace {

namespace fs = std::filesystem;

bool lies_under(const fs::path& path, const fs::path& folder) {
    const std::string inside = path.lexically_normal().string();
    const std::string outside = folder.lexically_normal().string();
    return inside.size() > outside.size() && inside.compare(0, outside.size(), outside) == 0 &&
           inside[outside.size()] == '/';
}

// mountinfo writes a blank, a tab, a line end and a backslash in a path as \ooo.
std::string unescaped(const std::string& field) {
    std::string path;
    for (std::size_t at = 0; at < field.size(); ++at) {
        if (field[at] == '\\' && at + 3 < field.size()) {
            path += static_cast<char>(std::stoi(field.substr(at + 1, 3), nullptr, 8));
            at += 3;
        } else {
            path += field[at];
        }
    }
    return path;
}

void detach_loop(const std::string& device) {
    const int fd = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
        static_cast<void>(::ioctl(fd, LOOP_CLR_FD));
        ::close(fd);
    }
}

[[noreturn]] void watch(int folders_pipe) {
    std::vector<fs::path> folders;
    std::string pending;
    char chunk[4096];
    for (ssize_t got; (got = ::read(folders_pipe, chunk, sizeof chunk)) != 0;) {
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        pending.append(chunk, static_cast<std::size_t>(got));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            folders.emplace_back(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
    }
    std::reverse(folders.begin(), folders.end());
    for (const fs::path& folder : folders) {
        undo_folder(folder);
    }
    _exit(0);
}

// The write end of the warden's pipe, the warden started at the first call.
int warden_pipe(std::string& failure) {
    static std::string start_failure;
    static const int pipe_end = [] {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            start_failure = std::string("pipe: ") + std::strerror(errno);
            return -1;
        }
        const pid_t middle = ::fork();
        if (middle == 0) {
            if (::fork() == 0) {
                // The warden: nothing of the test's but the read end of its pipe.
                ::setsid();
                for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
                    ::signal(signal_number, SIG_IGN);
                }
                ::dup2(ends[0], 3);
                ::close_range(4, ~0U, 0);
                const int nothing = ::open("/dev/null", O_RDWR);
                for (int fd = 0; fd < 3; ++fd) {
                    ::dup2(nothing, fd);
                }
                if (::chdir("/") != 0) {
                    _exit(1);
                }
                watch(3);
            }
            _exit(0);
        }
        ::close(ends[0]);
        int status = 0;
        while (middle > 0 && ::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
        }
        if (middle < 0) {
            start_failure = std::string("fork: ") + std::strerror(errno);
            ::close(ends[1]);
            return -1;
        }
        return ends[1];
    }();
    failure = start_failure;
    return pipe_end;
}

}  // namespace

std::string undo_when_process_ends(const fs::path& folder) {
    static std::mutex one_at_a_time;
    const std::lock_guard lock(one_at_a_time);
    std::string failure;
    const int pipe_end = warden_pipe(failure);
    if (pipe_end < 0) {
        return "cannot start the cleanup warden: " + failure;
    }
    const std::string line = fs::absolute(folder).lexically_normal().string() + "\n";
    if (::write(pipe_end, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        return std::string("cannot tell the cleanup warden: ") + std::strerror(errno);
    }
    return "";
}

std::vector<fs::path> mounts_under(const fs::path& folder) {
    std::vector<fs::path> mounts;
    std::ifstream table("/proc/self/mountinfo");
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string id, parent, numbers, root, mount_point;
        fields >> id >> parent >> numbers >> root >> mount_point;
        const fs::path path = unescaped(mount_point);
        if (lies_under(path, folder)) {
            mounts.push_back(path);
        }
    }
    std::sort(mounts.begin(), mounts.end(), [](const fs::path& one, const fs::path& other) {
        return one.string().size() > other.string().size();
    });
    return mounts;
}

std::vector<std::string> loop_devices_under(const fs::path& folder) {
    std::vector<std::string> devices;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/sys/block", error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("loop", 0) != 0) {
            continue;
        }
        std::ifstream backing(entry.path() / "loop" / "backing_file");
        std::string file;
        if (std::getline(backing, file) && lies_under(file, folder)) {
            devices.push_back("/dev/" + name);
        }
    }
    return devices;
}

void undo_folder(const fs::path& folder) {
    // A file system on a loop device on a file that another mount serves: the file system
    // goes first, then the device, then the mount under it; each round undoes what it can.
    for (int round = 0; round < 100; ++round) {
        const std::vector<fs::path> mounts = mounts_under(folder);
        const std::vector<std::string> devices = loop_devices_under(folder);
        if (mounts.empty() && devices.empty()) {
            break;
        }
        for (const fs::path& mount : mounts) {
            static_cast<void>(::umount2(mount.c_str(), 0));
        }
        for (const std::string& device : devices) {
            detach_loop(device);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (const fs::path& mount : mounts_under(folder)) {
        static_cast<void>(::umount2(mount.c_str(), MNT_DETACH));
    }
    // Never into a file system that would not let go: its files are not the folder's.
    if (mounts_under(folder).empty()) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
}

}  // namespace bookshop::testing
