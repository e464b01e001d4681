// The calls of records/file_system.h that Linux has of its own: open file description locks
// and who holds one, a rename that refuses to replace, unnamed files, write-back.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "records/file_system.h"
#include "records/file_system_seam.h"

namespace bookshop {

namespace {

flock whole_file(short type) {
    flock whole{};
    whole.l_type = type;
    whole.l_whence = SEEK_SET;
    whole.l_start = 0;
    whole.l_len = 0;  // to the end, however far the file grows
    return whole;
}

}  // namespace

std::error_code lock_whole_file(int fd) {
    flock whole = whole_file(F_WRLCK);
    return call_through_seam(FileCall::lock, fd, {},
                             [&] { return ::fcntl(fd, F_OFD_SETLKW, &whole); });
}

std::error_code try_lock_whole_file(int fd, bool for_reading, bool& taken) {
    taken = false;
    if (const std::error_code refusal = seam_refusal(FileCall::lock, fd)) {
        return refusal;
    }
    flock whole = whole_file(for_reading ? F_RDLCK : F_WRLCK);
    if (::fcntl(fd, F_OFD_SETLK, &whole) == 0) {
        taken = true;
        return {};
    }
    return errno == EAGAIN || errno == EACCES ? std::error_code{} : errno_code();
}

namespace {

// The holder of a lock on the file (device `device`, inode `inode`) in /proc/locks, other
// than this process and those only waiting for one ("->" lines); 0 when none is named.
[[nodiscard]] std::error_code holder_in_proc_locks(dev_t device, ino_t inode, pid_t& holder) {
    int fd = -1;
    if (const std::error_code error = open_file("/proc/locks", O_RDONLY, 0, fd)) {
        return error == std::errc::no_such_file_or_directory ? std::error_code{} : error;
    }
    std::string text;
    std::array<std::uint8_t, 16 * 1024> chunk{};
    std::error_code error;
    for (std::size_t got = 1; got > 0 && !error;) {
        error = read_some(fd, chunk, got);
        text.append(reinterpret_cast<const char*>(chunk.data()), got);
    }
    static_cast<void>(close_file(fd));
    if (error) {
        return error;
    }
    // "1: OFDLCK  ADVISORY  READ  1234 08:01:5678 0 EOF": the process, then the file.
    char file[64];
    std::snprintf(file, sizeof file, "%02x:%02x:%llu", major(device), minor(device),
                  static_cast<unsigned long long>(inode));
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<std::string> word{std::istream_iterator<std::string>(words), {}};
        for (std::size_t index = 2; index < word.size(); ++index) {
            const long pid = std::strtol(word[index - 1].c_str(), nullptr, 10);
            if (word[index] == file && word[1] != "->" && pid > 0 && pid != ::getpid()) {
                holder = static_cast<pid_t>(pid);
                return {};
            }
        }
    }
    return {};
}

}  // namespace

std::error_code lock_holder(int fd, pid_t& holder) {
    holder = 0;
    flock asked = whole_file(F_WRLCK);
    if (const std::error_code error = call_through_seam(
            FileCall::lock, fd, {}, [&] { return ::fcntl(fd, F_OFD_GETLK, &asked); })) {
        return error;
    }
    if (asked.l_type == F_UNLCK) {
        return {};
    }
    // A process lock names its owner; an open file description's lock names none here.
    if (asked.l_pid > 0) {
        holder = asked.l_pid;
        return {};
    }
    struct stat status {};
    if (const std::error_code error = file_status(fd, status)) {
        return error;
    }
    return holder_in_proc_locks(status.st_dev, status.st_ino, holder);
}

std::error_code rename_without_replacing(const std::string& from, const std::string& to) {
    return call_through_seam(FileCall::rename, -1, to, [&] {
        return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    });
}

std::error_code open_unnamed_file(const std::string& directory, int& fd) {
    fd = -1;
    if (const std::error_code refusal = seam_refusal(FileCall::open_unnamed, -1, directory)) {
        return refusal;
    }
    fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        return {};
    }
    // Kernels and file systems without unnamed files say so in more than one way.
    if (errno == EISDIR || errno == EINVAL) {
        return std::make_error_code(std::errc::operation_not_supported);
    }
    return errno_code();
}

std::error_code name_unnamed_file(int fd, const std::string& path) {
    if (const std::error_code refusal = seam_refusal(FileCall::name_unnamed, fd, path)) {
        return refusal;
    }
    // Through /proc, which needs no privilege (AT_EMPTY_PATH would).
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return {};
    }
    if (errno != ENOENT) {
        return errno_code();
    }
    // No /proc: privileged users can still name it.
    return ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0 ? std::error_code{}
                                                                        : errno_code();
}

void start_write_back(int fd, std::int64_t offset, std::int64_t length) {
    static_cast<void>(::sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(length),
                                        SYNC_FILE_RANGE_WRITE));
}

// The stock lives in its files alone: every program reads and locks those.
std::error_code bring_in_kept_stock() {
    return {};
}

std::error_code lock_kept_stock() {
    return {};
}

std::error_code keep_stock_and_unlock() {
    return {};
}

}  // namespace bookshop
