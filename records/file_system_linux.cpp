// The entries of the table of calls that Linux has of its own: open file description locks,
// a rename that refuses to replace, unnamed files, write-back; and the stock kept in its
// files alone.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "records/file_system.h"
#include "records/file_system_platform.h"

namespace bookshop {

namespace {

int open_unnamed(const char* directory) {
    const int fd = ::open(directory, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // Kernels and file systems without unnamed files say so in more than one way.
    if (fd < 0 && (errno == EISDIR || errno == EINVAL)) {
        errno = EOPNOTSUPP;
    }
    return fd;
}

int link_unnamed(int fd, const char* path) {
    // Through /proc, which needs no privilege (AT_EMPTY_PATH would).
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0) {
        return 0;
    }
    if (errno != ENOENT) {
        return -1;
    }
    // No /proc: privileged users can still name it.
    return ::linkat(fd, "", AT_FDCWD, path, AT_EMPTY_PATH);
}

}  // namespace

void set_platform_calls(FileCalls& calls) {
    calls.open_unnamed = open_unnamed;
    calls.link = link_unnamed;
    calls.rename_without_replacing = [](const char* from, const char* to) {
        return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
    };
    calls.sync_file_range = [](int fd, off_t offset, off_t length) {
        return ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
    };
    // F_OFD_SETLK and F_OFD_SETLKW only read the lock they are given.
    calls.lock = [](int fd, const flock* lock) {
        return ::fcntl(fd, F_OFD_SETLKW, const_cast<flock*>(lock));
    };
    calls.try_lock = [](int fd, const flock* lock) {
        return ::fcntl(fd, F_OFD_SETLK, const_cast<flock*>(lock));
    };
    calls.get_lock = [](int fd, flock* lock) { return ::fcntl(fd, F_OFD_GETLK, lock); };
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
