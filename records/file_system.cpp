// The file system calls that Linux and the browser make alike, each through the seam.
#include "records/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "records/file_system_seam.h"
#include "records/stock_errors.h"

namespace bookshop {

namespace {

FileCallSeam& current_seam() {
    static FileCallSeam seam;
    return seam;
}

std::error_code code_of(int error) {
    return {error, std::generic_category()};
}

}  // namespace

SeamAnswer ask_seam(FileCall call, int fd, std::string_view path) {
    const FileCallSeam& seam = current_seam();
    return seam ? seam(call, fd, path) : SeamAnswer{};
}

void set_file_call_seam(FileCallSeam seam) {
    current_seam() = std::move(seam);
}

std::error_code errno_code() {
    return code_of(errno);
}

std::error_code open_file(const std::string& path, int flags, mode_t mode, int& fd) {
    fd = -1;
    if (const std::error_code refusal = seam_refusal(FileCall::open, -1, path)) {
        return refusal;
    }
    fd = retried([&] { return ::open(path.c_str(), flags | O_CLOEXEC, mode); });
    return fd < 0 ? errno_code() : std::error_code{};
}

std::error_code close_file(int& fd) {
    if (fd < 0) {
        return std::make_error_code(std::errc::bad_file_descriptor);
    }
    const std::error_code refusal = seam_refusal(FileCall::close, fd);
    // Closed whatever is said: an interrupted close has closed the descriptor on Linux.
    const int result = ::close(fd);
    fd = -1;
    if (refusal) {
        return refusal;
    }
    return result != 0 && errno != EINTR ? errno_code() : std::error_code{};
}

std::error_code duplicate_file(int fd, int& copy) {
    copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    return copy < 0 ? errno_code() : std::error_code{};
}

std::error_code refuse_unless_regular(int fd) {
    struct stat status {};
    if (const std::error_code error = file_status(fd, status)) {
        return error;
    }
    if (!S_ISREG(status.st_mode)) {
        return StockErrc::not_a_regular_file;
    }
    // Reads and writes of a regular file never wait: the flag has done its work.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return errno_code();
    }
    return {};
}

std::error_code read_some(int fd, std::span<std::uint8_t> buffer, std::size_t& got) {
    got = 0;
    const SeamAnswer answer = ask_seam(FileCall::read, fd);
    if (answer.error != 0) {
        return code_of(answer.error);
    }
    const std::size_t asked = std::min(buffer.size(), answer.most_bytes);
    const ssize_t count = retried([&] { return ::read(fd, buffer.data(), asked); });
    if (count < 0) {
        return errno_code();
    }
    got = static_cast<std::size_t>(count);
    return {};
}

std::error_code read_at(int fd, std::span<std::uint8_t> buffer, std::int64_t offset,
                        std::size_t& got) {
    got = 0;
    while (got < buffer.size()) {
        const SeamAnswer answer = ask_seam(FileCall::read, fd);
        if (answer.error != 0) {
            return code_of(answer.error);
        }
        const std::size_t asked = std::min(buffer.size() - got, answer.most_bytes);
        const ssize_t count = retried([&] {
            return ::pread(fd, buffer.data() + got, asked,
                           static_cast<off_t>(offset + static_cast<std::int64_t>(got)));
        });
        if (count < 0) {
            return errno_code();
        }
        if (count == 0) {
            break;
        }
        got += static_cast<std::size_t>(count);
    }
    return {};
}

std::error_code write_all(int fd, std::span<const std::uint8_t> bytes) {
    iovec whole{const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
    return write_pieces(fd, std::span(&whole, 1), 0, true);
}

std::error_code write_at(int fd, std::span<const std::uint8_t> bytes, std::int64_t offset) {
    iovec whole{const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
    return write_pieces(fd, std::span(&whole, 1), offset, false);
}

namespace {

// Drops the first `count` bytes of `pieces`, which went out.
void use_up(std::span<iovec>& pieces, std::size_t count) {
    while (count > 0 || (!pieces.empty() && pieces.front().iov_len == 0)) {
        const std::size_t taken = std::min(count, pieces.front().iov_len);
        pieces.front().iov_base = static_cast<std::uint8_t*>(pieces.front().iov_base) + taken;
        pieces.front().iov_len -= taken;
        count -= taken;
        if (pieces.front().iov_len == 0) {
            pieces = pieces.subspan(1);
        }
    }
}

// How many of `pieces`, and how much of the last, fit in `most_bytes`: a short write the
// seam asked for. Returns the count of pieces to pass, the last one cut to fit.
int pieces_within(std::span<iovec> pieces, std::size_t most_bytes, iovec& cut_last) {
    std::size_t total = 0;
    int count = 0;
    for (const iovec& piece : pieces) {
        if (count == IOV_MAX) {
            break;
        }
        ++count;
        if (total + piece.iov_len >= most_bytes) {
            cut_last = {piece.iov_base, most_bytes - total};
            return count;
        }
        total += piece.iov_len;
        cut_last = piece;
    }
    return count;
}

}  // namespace

std::error_code write_pieces(int fd, std::span<iovec> pieces, std::int64_t offset,
                             bool at_position) {
    use_up(pieces, 0);
    while (!pieces.empty()) {
        const SeamAnswer answer = ask_seam(FileCall::write, fd);
        if (answer.error != 0) {
            return code_of(answer.error);
        }
        iovec last{};
        const int count = pieces_within(pieces, answer.most_bytes, last);
        const iovec kept_last = pieces[count - 1];
        pieces[count - 1] = last;
        const ssize_t put = retried([&] {
            return at_position ? ::writev(fd, pieces.data(), count)
                               : ::pwritev(fd, pieces.data(), count, static_cast<off_t>(offset));
        });
        pieces[count - 1] = kept_last;
        if (put < 0) {
            return errno_code();
        }
        if (put == 0) {
            return std::make_error_code(std::errc::no_space_on_device);
        }
        offset += put;
        // A short write: go on from the first byte that did not go out.
        use_up(pieces, static_cast<std::size_t>(put));
    }
    return {};
}

std::error_code truncate_file(int fd, std::int64_t size) {
    return call_through_seam(FileCall::truncate, fd, {},
                             [&] { return ::ftruncate(fd, static_cast<off_t>(size)); });
}

std::error_code sync_file(int fd) {
    return call_through_seam(FileCall::sync, fd, {}, [&] { return ::fsync(fd); });
}

std::error_code sync_data(int fd) {
    return call_through_seam(FileCall::sync, fd, {}, [&] { return ::fdatasync(fd); });
}

std::error_code file_status(int fd, struct stat& status) {
    return call_through_seam(FileCall::status, fd, {}, [&] { return ::fstat(fd, &status); });
}

std::error_code name_status(const std::string& path, struct stat& status) {
    return call_through_seam(FileCall::status, -1, path,
                             [&] { return ::lstat(path.c_str(), &status); });
}

std::error_code followed_status(const std::string& path, struct stat& status) {
    return call_through_seam(FileCall::status, -1, path,
                             [&] { return ::stat(path.c_str(), &status); });
}

std::error_code read_link(const std::string& path, std::string& target) {
    if (const std::error_code refusal = seam_refusal(FileCall::status, -1, path)) {
        return refusal;
    }
    std::string buffer(PATH_MAX, '\0');
    const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length < 0) {
        return errno_code();
    }
    if (static_cast<std::size_t>(length) == buffer.size()) {
        return std::make_error_code(std::errc::filename_too_long);
    }
    buffer.resize(static_cast<std::size_t>(length));
    target = std::move(buffer);
    return {};
}

std::error_code check_write_access(const std::string& path) {
    return call_through_seam(FileCall::status, -1, path,
                             [&] { return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS); });
}

std::error_code list_folder(const std::string& directory, std::vector<std::string>& names) {
    names.clear();
    if (const std::error_code refusal = seam_refusal(FileCall::list, -1, directory)) {
        return refusal;
    }
    DIR* folder = ::opendir(directory.c_str());
    if (folder == nullptr) {
        return errno_code();
    }
    errno = 0;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    const std::error_code error = errno != 0 ? errno_code() : std::error_code{};
    ::closedir(folder);
    return error;
}

std::error_code rename_file(const std::string& from, const std::string& to) {
    return call_through_seam(FileCall::rename, -1, to,
                             [&] { return ::rename(from.c_str(), to.c_str()); });
}

std::error_code remove_file(const std::string& path) {
    return call_through_seam(FileCall::remove, -1, path, [&] { return ::unlink(path.c_str()); });
}

std::error_code change_owner(int fd, uid_t owner, gid_t group) {
    return call_through_seam(FileCall::change_owner, fd, {},
                             [&] { return ::fchown(fd, owner, group); });
}

std::error_code change_mode(int fd, mode_t mode) {
    return call_through_seam(FileCall::change_mode, fd, {}, [&] { return ::fchmod(fd, mode); });
}

std::error_code make_unique_file(std::string& path_template, int suffix_length, int& fd) {
    if (const std::error_code refusal = seam_refusal(FileCall::open, -1, path_template)) {
        return refusal;
    }
    fd = ::mkostemps(path_template.data(), suffix_length, O_CLOEXEC);
    return fd < 0 ? errno_code() : std::error_code{};
}

mode_t new_file_mode() {
    // The umask can only be read by setting it: set back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

uid_t acting_user() {
    return ::geteuid();
}

}  // namespace bookshop
