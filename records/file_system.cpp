// The door's functions, each made of calls of the table, and the table's entries that Linux
// and the browser make alike.
#include "records/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "records/file_system_platform.h"
#include "records/stock_errors.h"

namespace bookshop {

namespace {

std::error_code code_of(int error) {
    return {error, std::generic_category()};
}

// Keeps to the table's convention, -1 with errno, so that `made` can handle it like a system call.
// Names are added to `names` without clearing it, and after a failure those read so far remain.
int list_names(const char* directory, std::vector<std::string>& names) {
    DIR* folder = ::opendir(directory);
    if (folder == nullptr) {
        return -1;
    }
    // readdir returns null both at the end and on a failure; only an errno that was zero
    // beforehand tells the two apart.
    errno = 0;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    const int error = errno;
    ::closedir(folder);
    // closedir may have changed errno, so the value from the reading is put back for the caller.
    errno = error;
    return error != 0 ? -1 : 0;
}

// Fills a table with plain calls that neither retry nor translate errors; the functions below add
// both.
FileCalls make_system_calls() {
    FileCalls calls;
    calls.open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); };
    calls.rename = [](const char* from, const char* to) { return ::rename(from, to); };
    calls.unlink = [](const char* path) { return ::unlink(path); };
    calls.mkdir = [](const char* path, mode_t mode) { return ::mkdir(path, mode); };
    calls.fstat = [](int fd, struct stat* status) { return ::fstat(fd, status); };
    calls.lstat = [](const char* path, struct stat* status) { return ::lstat(path, status); };
    calls.stat = [](const char* path, struct stat* status) { return ::stat(path, status); };
    calls.readlink = [](const char* path, char* buffer, std::size_t size) {
        return ::readlink(path, buffer, size);
    };
    // AT_EACCESS asks for the effective user, the one that opening a file is judged by; plain
    // access() would ask for the real one.
    calls.access = [](const char* path, int mode) {
        return ::faccessat(AT_FDCWD, path, mode, AT_EACCESS);
    };
    calls.read = [](int fd, void* buffer, std::size_t size) { return ::read(fd, buffer, size); };
    calls.pread = [](int fd, void* buffer, std::size_t size, off_t offset) {
        return ::pread(fd, buffer, size, offset);
    };
    calls.write = [](int fd, const void* bytes, std::size_t size) {
        return ::write(fd, bytes, size);
    };
    calls.pwrite = [](int fd, const void* bytes, std::size_t size, off_t offset) {
        return ::pwrite(fd, bytes, size, offset);
    };
    calls.writev = [](int fd, const iovec* pieces, int count) {
        return ::writev(fd, pieces, count);
    };
    calls.pwritev = [](int fd, const iovec* pieces, int count, off_t offset) {
        return ::pwritev(fd, pieces, count, offset);
    };
    calls.fsync = [](int fd) { return ::fsync(fd); };
    calls.fdatasync = [](int fd) { return ::fdatasync(fd); };
    calls.ftruncate = [](int fd, off_t size) { return ::ftruncate(fd, size); };
    calls.fchmod = [](int fd, mode_t mode) { return ::fchmod(fd, mode); };
    calls.fchown = [](int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); };
    calls.geteuid = [] { return ::geteuid(); };
    calls.getpid = [] { return ::getpid(); };
    calls.umask = [](mode_t mask) { return ::umask(mask); };
    calls.get_flags = [](int fd) { return ::fcntl(fd, F_GETFL); };
    calls.set_flags = [](int fd, int flags) { return ::fcntl(fd, F_SETFL, flags); };
    // Gives the lowest free descriptor and marks it close-on-exec, as open_file does for its own;
    // plain dup would let the copy pass into a program started by exec.
    calls.dup = [](int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); };
    calls.flock = [](int fd, int operation) { return ::flock(fd, operation); };
    calls.fstatfs = [](int fd, struct statfs* status) { return ::fstatfs(fd, status); };
    calls.readdir = list_names;
    calls.close = [](int fd) { return ::close(fd); };
    calls.fork = [] { return ::fork(); };
    calls.exec = [](const char* path, char* const arguments[]) { return ::execv(path, arguments); };
    calls.wait = [](pid_t child, int* status) { return ::waitpid(child, status, 0); };
    // Comes last, so the platform's entries are added to those above and would win over them. The
    // functions below also use entries not set here, such as `lock`, `link` and `sync_file_range`.
    set_platform_calls(calls);
    return calls;
}

// Makes `call` (a call of the table, returning -1 with errno on failure) until it is not
// interrupted.
template <typename Call>
auto retried(Call call) {
    // The result keeps the call's own type, so a byte count from read is not narrowed to int.
    // errno is looked at only after a negative result, since a successful call may leave an old
    // value in it.
    auto result = call();
    while (result < 0 && errno == EINTR) {
        result = call();
    }
    return result;
}

// `call`, retried through interruptions, as an error code.
template <typename Call>
std::error_code made(Call call) {
    // Fits calls whose result matters only as success or failure; those that return a descriptor
    // or a count use `retried` directly.
    return retried(call) < 0 ? errno_code() : std::error_code{};
}

}  // namespace

namespace {

// Each thread has its own flag, which starts false. Marking one thread leaves the others as they
// were, and nothing here clears the mark again.
thread_local bool off_path = false;

}  // namespace

void mark_calls_off_path() {
    off_path = true;
}

bool calls_are_off_path() {
    return off_path;
}

const FileCalls& system_file_calls() {
    // Built on the first call and constant from then on.
    static const FileCalls calls = make_system_calls();
    return calls;
}

FileCalls& file_calls() {
    // A changeable copy of the system's table. The functions below look their entry up here at
    // every call, so a replaced entry takes effect from the next call on, while system_file_calls
    // still gives the original.
    static FileCalls calls = system_file_calls();
    return calls;
}

std::error_code errno_code() {
    // Must be called straight after the failed call, before anything else can change errno.
    return code_of(errno);
}

std::error_code open_file(const std::string& path, int flags, mode_t mode, int& fd) {
    // O_CLOEXEC is added to whatever the caller asks, so no descriptor opened here passes into a
    // program started by exec_program. `mode` counts only when the flags create a file.
    fd = retried([&] { return file_calls().open(path.c_str(), flags | O_CLOEXEC, mode); });
    return fd < 0 ? errno_code() : std::error_code{};
}

std::error_code close_file(int& fd) {
    if (fd < 0) {
        return std::make_error_code(std::errc::bad_file_descriptor);
    }
    // Never retried: an interrupted close has closed the descriptor on Linux.
    const int result = file_calls().close(fd);
    // Cleared even when the close failed. The system may soon give the same number to another
    // file, and a second close_file must get bad_file_descriptor instead of closing that one.
    fd = -1;
    // An interruption counts as success, for the descriptor is gone; other failures are reported.
    return result != 0 && errno != EINTR ? errno_code() : std::error_code{};
}

std::error_code duplicate_file(int fd, int& copy) {
    copy = retried([&] { return file_calls().dup(fd); });
    return copy < 0 ? errno_code() : std::error_code{};
}

// Expects a descriptor opened with O_NONBLOCK, so that opening a pipe by mistake does not hang.
// The kind is checked first and the flag is taken off only for a regular file; the descriptor
// stays open either way, for the caller to close.
std::error_code refuse_unless_regular(int fd) {
    struct stat status{};
    if (const std::error_code error = file_status(fd, status)) {
        return error;
    }
    if (!S_ISREG(status.st_mode)) {
        return StockErrc::not_a_regular_file;
    }
    // Reads and writes of a regular file never wait: the flag has done its work.
    const int flags = retried([&] { return file_calls().get_flags(fd); });
    if (flags < 0) {
        return errno_code();
    }
    // F_SETFL replaces the whole set of flags, so the others, O_APPEND for one, are read first and
    // passed back.
    return made([&] { return file_calls().set_flags(fd, flags & ~O_NONBLOCK); });
}

// A single read, which may bring fewer bytes than asked for. No error and `got` at 0 means the end
// of the file, provided the buffer is not empty.
std::error_code read_some(int fd, std::span<std::uint8_t> buffer, std::size_t& got) {
    got = 0;
    const ssize_t count =
        retried([&] { return file_calls().read(fd, buffer.data(), buffer.size()); });
    if (count < 0) {
        return errno_code();
    }
    got = static_cast<std::size_t>(count);
    return {};
}

// Reads on until the buffer is full or the file ends, without moving the descriptor's own
// position. `got` below the buffer's size without an error means the end was reached: 42 bytes
// asked at offset 84 of a 100-byte file give 16. After an error it still counts the bytes read
// before it.
std::error_code read_at(int fd, std::span<std::uint8_t> buffer, std::int64_t offset,
                        std::size_t& got) {
    got = 0;
    while (got < buffer.size()) {
        const ssize_t count = retried([&] {
            return file_calls().pread(fd, buffer.data() + got, buffer.size() - got,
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

// Writes at the descriptor's own position. After an error part of the bytes may already be in the
// file, and how many is not told.
std::error_code write_all(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t put =
            retried([&] { return file_calls().write(fd, bytes.data(), bytes.size()); });
        if (put < 0) {
            return errno_code();
        }
        // There were bytes to write, so a count of zero is no progress; without this the loop
        // could run for ever.
        if (put == 0) {
            return std::make_error_code(std::errc::no_space_on_device);
        }
        // A short write: go on from the first byte that did not go out.
        bytes = bytes.subspan(static_cast<std::size_t>(put));
    }
    return {};
}

std::error_code write_at(int fd, std::span<const std::uint8_t> bytes, std::int64_t offset) {
    while (!bytes.empty()) {
        const ssize_t put = retried([&] {
            return file_calls().pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        });
        if (put < 0) {
            return errno_code();
        }
        if (put == 0) {
            return std::make_error_code(std::errc::no_space_on_device);
        }
        // The offset and the remaining bytes move together: if 60 of 100 bytes for offset 42 go
        // out, the next call writes 40 at 102.
        offset += put;
        bytes = bytes.subspan(static_cast<std::size_t>(put));
    }
    return {};
}

namespace {

// Drops the first `count` bytes of `pieces`, which went out, and any empty pieces after them.
void use_up(std::span<iovec>& pieces, std::size_t count) {
    // With pieces of 10, 0 and 5 bytes and a count of 12, the first is dropped, then the empty
    // one, and the third keeps its last 3 bytes. `count` must not exceed what the pieces hold, as
    // front() needs a piece to look at.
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

}  // namespace

// Writes scattered pieces in order without joining them first. With `at_position` true they go to
// the descriptor's own position and `offset` has no effect; otherwise they go to `offset` and the
// position stays. The caller's iovec entries are used up on the way, so they cannot serve for a
// second write.
std::error_code write_pieces(int fd, std::span<iovec> pieces, std::int64_t offset,
                             bool at_position) {
    // Makes sure the first piece has bytes, as use_up does again after every write: a result of
    // zero then means no progress, not merely nothing to write. Pieces that are all empty succeed
    // without a call.
    use_up(pieces, 0);
    while (!pieces.empty()) {
        // The system refuses a call with more than IOV_MAX pieces. With a limit of 1024, 2500
        // pieces take at least three calls.
        const int count = static_cast<int>(std::min<std::size_t>(pieces.size(), IOV_MAX));
        const ssize_t put = retried([&] {
            return at_position
                       ? file_calls().writev(fd, pieces.data(), count)
                       : file_calls().pwritev(fd, pieces.data(), count, static_cast<off_t>(offset));
        });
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

// Also lengthens: a size beyond the end adds zero bytes.
std::error_code truncate_file(int fd, std::int64_t size) {
    return made([&] { return file_calls().ftruncate(fd, static_cast<off_t>(size)); });
}

// Waits until the file's data and metadata are on the device. For a folder's descriptor it is the
// folder's entries that are made to last, such as a rename in it.
std::error_code sync_file(int fd) {
    return made([&] { return file_calls().fsync(fd); });
}

// Leaves out metadata not needed to read the data back, such as the modification time; a changed
// file size is still written.
std::error_code sync_data(int fd) {
    return made([&] { return file_calls().fdatasync(fd); });
}

void start_write_back(int fd, std::int64_t offset, std::int64_t length) {
    // A failure here is the later sync's to report.
    static_cast<void>(retried([&] {
        // Only a hint to begin writing early: data is sure to last only after sync_file or
        // sync_data.
        return file_calls().sync_file_range(fd, static_cast<off_t>(offset),
                                            static_cast<off_t>(length));
    }));
}

std::error_code file_status(int fd, struct stat& status) {
    return made([&] { return file_calls().fstat(fd, &status); });
}

std::error_code name_status(const std::string& path, struct stat& status) {
    // Describes a symbolic link itself, where followed_status describes what the link leads to.
    return made([&] { return file_calls().lstat(path.c_str(), &status); });
}

std::error_code followed_status(const std::string& path, struct stat& status) {
    return made([&] { return file_calls().stat(path.c_str(), &status); });
}

std::error_code read_link(const std::string& path, std::string& target) {
    std::string buffer(PATH_MAX, '\0');
    const ssize_t length =
        retried([&] { return file_calls().readlink(path.c_str(), buffer.data(), buffer.size()); });
    if (length < 0) {
        return errno_code();
    }
    // readlink cuts a long target without saying so. A full buffer may be a cut one, so it is
    // refused.
    if (static_cast<std::size_t>(length) == buffer.size()) {
        return std::make_error_code(std::errc::filename_too_long);
    }
    // readlink adds no zero byte; its count alone tells where the target ends. `target` is changed
    // only on success.
    buffer.resize(static_cast<std::size_t>(length));
    target = std::move(buffer);
    return {};
}

std::error_code check_write_access(const std::string& path) {
    // Answers for this moment only: a later open can still fail and needs its own check.
    return made([&] { return file_calls().access(path.c_str(), W_OK); });
}

std::error_code list_folder(const std::string& directory, std::vector<std::string>& names) {
    return made([&] {
        // Inside the retried call on purpose: a listing that was interrupted and starts again
        // would otherwise give its first names twice.
        names.clear();
        return file_calls().readdir(directory.c_str(), names);
    });
}

std::error_code rename_file(const std::string& from, const std::string& to) {
    // Replaces an existing `to` in one step, so others see either the old file or the new one
    // under that name.
    return made([&] { return file_calls().rename(from.c_str(), to.c_str()); });
}

std::error_code rename_without_replacing(const std::string& from, const std::string& to) {
    // An existing `to` comes back as the EEXIST error, with both files as they were.
    return made([&] { return file_calls().rename_without_replacing(from.c_str(), to.c_str()); });
}

std::error_code remove_file(const std::string& path) {
    return made([&] { return file_calls().unlink(path.c_str()); });
}

std::error_code make_folder(const std::string& path, mode_t mode) {
    return made([&] { return file_calls().mkdir(path.c_str(), mode); });
}

std::error_code change_owner(int fd, uid_t owner, gid_t group) {
    return made([&] { return file_calls().fchown(fd, owner, group); });
}

std::error_code change_mode(int fd, mode_t mode) {
    return made([&] { return file_calls().fchmod(fd, mode); });
}

// geteuid and getpid cannot fail: nothing to retry or report.
uid_t acting_user() {
    return file_calls().geteuid();
}

pid_t this_process() {
    return file_calls().getpid();
}

std::error_code copy_access_list(const std::string& from, int to) {
    return made([&] { return file_calls().copy_access_list(from.c_str(), to); });
}

std::error_code copy_extended_attributes(int from, int to) {
    return made([&] { return file_calls().copy_attributes(from, to); });
}

mode_t new_file_mode() {
    // The umask can only be read by setting it: set back at once.
    const mode_t mask = file_calls().umask(0);
    // The mask belongs to the whole process; left at 0, files made later would get every
    // permission they ask for.
    file_calls().umask(mask);
    // A mask of 022 gives 0644, the mode a newly created file would ordinarily get.
    return 0666 & ~mask;
}

std::error_code open_unnamed_file(const std::string& directory, int& fd) {
    // Adds no flags of its own, unlike open_file: how the file is opened is up to the table's
    // entry.
    fd = retried([&] { return file_calls().open_unnamed(directory.c_str()); });
    return fd < 0 ? errno_code() : std::error_code{};
}

std::error_code name_unnamed_file(int fd, const std::string& path) {
    return made([&] { return file_calls().link(fd, path.c_str()); });
}

namespace {

struct flock whole_file(short type) {
    // The braces also set l_pid to 0, which Linux demands for locks on an open file description;
    // any other value is refused with EINVAL.
    struct flock whole{};
    whole.l_type = type;
    whole.l_whence = SEEK_SET;
    whole.l_start = 0;
    whole.l_len = 0;  // to the end, however far the file grows
    return whole;
}

}  // namespace

std::error_code lock_whole_file(int fd) {
    const struct flock whole = whole_file(F_WRLCK);
    // A signal that breaks the wait only starts it again, so this returns with the lock or with a
    // real error.
    return made([&] { return file_calls().lock(fd, &whole); });
}

// A lock held by another is an answer, not an error: `taken` is false and the code is empty.
// Callers must look at both.
std::error_code try_lock_whole_file(int fd, bool for_reading, bool& taken) {
    const struct flock whole = whole_file(for_reading ? F_RDLCK : F_WRLCK);
    taken = retried([&] { return file_calls().try_lock(fd, &whole); }) == 0;
    // The order matters: errno means something only when the lock was not taken. Either EAGAIN or
    // EACCES may stand for a lock that is held.
    return taken || errno == EAGAIN || errno == EACCES ? std::error_code{} : errno_code();
}

// F_OFD_SETLK, as try_lock makes it: giving a lock back never waits.
std::error_code unlock_whole_file(int fd) {
    const struct flock whole = whole_file(F_UNLCK);
    return made([&] { return file_calls().try_lock(fd, &whole); });
}

std::error_code lock_holder(int fd, pid_t& holder) {
    holder = 0;
    // Asks about a write lock, since that conflicts with read and write locks alike; a question
    // about a read lock would miss other readers.
    struct flock asked = whole_file(F_WRLCK);
    if (const std::error_code error = made([&] { return file_calls().get_lock(fd, &asked); })) {
        return error;
    }
    // The call overwrites `asked` with a lock that stands in the way, or sets only its type to
    // F_UNLCK when none does. `holder` stays 0 then.
    if (asked.l_type == F_UNLCK) {
        return {};
    }
    // A process's own lock names its owner; an open file description's names none there.
    if (asked.l_pid > 0) {
        holder = asked.l_pid;
        return {};
    }
    struct stat status{};
    if (const std::error_code error = file_status(fd, status)) {
        return error;
    }
    // The device and inode numbers identify the file whatever name it was opened by.
    return holder_in_lock_list(status.st_dev, status.st_ino, holder);
}

// Asks the same question as lock_holder but stops at yes or no, so the lock list is not needed.
// After an error `held` is false, which then says nothing about the lock.
std::error_code lock_held_elsewhere(int fd, bool& held) {
    held = false;
    struct flock asked = whole_file(F_WRLCK);
    if (const std::error_code error = made([&] { return file_calls().get_lock(fd, &asked); })) {
        return error;
    }
    held = asked.l_type != F_UNLCK;
    return {};
}

std::error_code try_flock_whole_file(int fd, bool& taken) {
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK, which is reported as not taken and
    // without an error, as in try_lock_whole_file.
    taken = retried([&] { return file_calls().flock(fd, LOCK_EX | LOCK_NB); }) == 0;
    return taken || errno == EWOULDBLOCK ? std::error_code{} : errno_code();
}

std::error_code flock_whole_file(int fd) {
    // Waits for as long as another holds the lock, starting again after a signal.
    return made([&] { return file_calls().flock(fd, LOCK_EX); });
}

std::error_code unflock_whole_file(int fd) {
    return made([&] { return file_calls().flock(fd, LOCK_UN); });
}

// flock has no call that asks who holds a lock, so this goes straight to the lock list with the
// file's device and inode numbers.
std::error_code flock_holder(int fd, pid_t& holder) {
    holder = 0;
    struct stat status{};
    if (const std::error_code error = file_status(fd, status)) {
        return error;
    }
    return holder_in_lock_list(status.st_dev, status.st_ino, holder);
}

std::error_code locks_stay_on_this_machine(int fd, bool& local) {
    // FUSE_SUPER_MAGIC, from linux/magic.h.
    constexpr decltype(statfs::f_type) kFuse = 0x65735546;
    struct statfs status{};
    local = false;
    if (const std::error_code error = made([&] { return file_calls().fstatfs(fd, &status); })) {
        return error;
    }
    // True for a FUSE file system alone. `local` is false for other types, and also after a failed
    // call, so the error must be looked at first.
    local = status.f_type == kFuse;
    return {};
}

std::error_code start_process(pid_t& child) {
    // On success this returns in both processes: `child` is 0 in the new one and the new process's
    // id in the one that called.
    child = retried([] { return file_calls().fork(); });
    return child < 0 ? errno_code() : std::error_code{};
}

std::error_code exec_program(const char* path, char* const arguments[]) {
    static_cast<void>(retried([&] { return file_calls().exec(path, arguments); }));
    // A successful exec never comes back, so reaching this line means it failed. `arguments` must
    // end with a null pointer.
    return errno_code();
}

std::error_code wait_for_process(pid_t child, int& status) {
    // `status` is the raw wait status: WIFEXITED and WEXITSTATUS take the exit code out of it. No
    // error here means only that the wait worked, not that the child succeeded.
    return made([&] { return file_calls().wait(child, &status); });
}

}  // namespace bookshop
