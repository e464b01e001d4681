// The calls of records/file_system.h that Linux has of its own: open file description locks,
// a rename that refuses to replace, unnamed files, write-back, access lists and extended
// attributes (libacl, libattr).
#include <acl/libacl.h>
#include <attr/error_context.h>
#include <attr/libattr.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/acl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <type_traits>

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

bool is_unsupported(int error) {
    return error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

struct AccessListFree {
    void operator()(void* list) const { acl_free(list); }
};
using AccessList = std::unique_ptr<std::remove_pointer_t<acl_t>, AccessListFree>;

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

}  // namespace

std::error_code copy_access_list(const std::string& from, int to) {
    if (const std::error_code refusal = seam_refusal(FileCall::copy_access_list, to, from)) {
        return refusal;
    }
    const AccessList list(acl_get_file(from.c_str(), ACL_TYPE_ACCESS));
    if (!list) {
        // No lists where the file lies: its permission bits say all.
        return is_unsupported(errno) ? std::error_code{} : errno_code();
    }
    if (acl_set_fd(to, list.get()) == 0) {
        return {};
    }
    const std::error_code error = errno_code();
    // A list of the three entries the bits hold needs no list where `to` has none.
    return is_unsupported(error.value()) && acl_equiv_mode(list.get(), nullptr) == 0
               ? std::error_code{}
               : error;
}

std::error_code copy_extended_attributes(int from, int to) {
    if (const std::error_code refusal = seam_refusal(FileCall::copy_attributes, to)) {
        return refusal;
    }
    AttributeErrors errors;
    errors.context.error = note_attribute_error;
    // Its own check leaves out the access lists (copied above) and what /etc/xattr.conf
    // says is never to be copied.
    if (attr_copy_fd("", from, "", to, nullptr, &errors.context) == 0) {
        return {};
    }
    return errors.first_failure != 0
               ? std::error_code(errors.first_failure, std::generic_category())
               : std::error_code{};
}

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
