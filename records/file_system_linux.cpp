// The entries of the table of calls that Linux has of its own: open file description locks,
// a rename that refuses to replace, unnamed files, write-back, access lists and extended
// attributes (libacl, libattr); the holder of a lock as /proc/locks names it; and the stock
// living in its files alone.
#include <acl/libacl.h>
#include <attr/error_context.h>
#include <attr/libattr.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/acl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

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

bool is_unsupported(int error) {
    return error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

struct AccessListFree {
    void operator()(void* list) const { acl_free(list); }
};
using AccessList = std::unique_ptr<std::remove_pointer_t<acl_t>, AccessListFree>;

int give_access_list(const char* from, int to) {
    const AccessList list(acl_get_file(from, ACL_TYPE_ACCESS));
    if (!list) {
        // No lists where the file lies: its permission bits say all.
        return is_unsupported(errno) ? 0 : -1;
    }
    if (acl_set_fd(to, list.get()) == 0) {
        return 0;
    }
    const int error = errno;
    // A list of the three entries the bits hold needs no list where `to` has none.
    if (is_unsupported(error) && acl_equiv_mode(list.get(), nullptr) == 0) {
        return 0;
    }
    errno = error;
    return -1;
}

// libattr reports each attribute it could not copy here, errno still that call's: those this
// user may not set, or that the file system cannot hold, are left out; the first other
// failure is the copy's.
struct AttributeErrors {
    error_context context{};
    int first_failure = 0;
};

void note_attribute_error(error_context* context, const char*, ...) {
    const int error = errno;
    auto* errors = reinterpret_cast<AttributeErrors*>(context);
    if (error == EPERM || error == EACCES || is_unsupported(error) || errors->first_failure != 0) {
        return;
    }
    errors->first_failure = error != 0 ? error : EIO;
}

int give_attributes(int from, int to) {
    AttributeErrors errors;
    errors.context.error = note_attribute_error;
    // Its own check leaves out the access lists (copy_access_list's) and what
    // /etc/xattr.conf says is never to be copied.
    if (attr_copy_fd("", from, "", to, nullptr, &errors.context) == 0 ||
        errors.first_failure == 0) {
        return 0;
    }
    errno = errors.first_failure;
    return -1;
}

}  // namespace

void set_platform_calls(FileCalls& calls) {
    calls.copy_access_list = give_access_list;
    calls.copy_attributes = give_attributes;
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

// The list is /proc/locks; a waiter's lines start with "->".
std::error_code holder_in_lock_list(dev_t device, ino_t inode, pid_t& holder) {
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
        const std::vector<std::string> word{std::istream_iterator<std::string>(words), {}};
        for (std::size_t index = 2; index < word.size(); ++index) {
            const long pid = std::strtol(word[index - 1].c_str(), nullptr, 10);
            if (word[index] == file && word[1] != "->" && pid > 0 && pid != this_process()) {
                holder = static_cast<pid_t>(pid);
                return {};
            }
        }
    }
    return {};
}

// The stock lives in its files alone: every program reads and locks those.
std::error_code load_stored_stock() {
    return {};
}

std::error_code lock_and_load_stock() {
    return {};
}

std::error_code save_stock_and_unlock() {
    return {};
}

}  // namespace bookshop
