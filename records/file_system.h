// The one door to the file system: every system call of the stock, the stock tool and their
// files, each retried through interruptions, each failure an error code.
//
// The calls that Linux and the browser make differently (locks, a rename that refuses to
// replace, unnamed files, write-back, the stock saved outside the program's files) are
// implemented twice: file_system_linux.cpp and file_system_browser.cpp; each build links one.
// Everything else is file_system.cpp.
//
// Every system call goes through one table (file_calls()), an entry per call: tests replace
// an entry to make that call fail, come up short or do something else, the way every error
// path of a change of the stock is run without a failing disk.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

struct flock;
struct statfs;

namespace bookshop {

// The error the last failed system call left in errno.
[[nodiscard]] std::error_code errno_code();

// --- Opening and closing -------------------------------------------------------------------

[[nodiscard]] std::error_code open_file(const std::string& path, int flags, mode_t mode, int& fd);
// Closes `fd` (once: a close is never retried) and sets it to -1.
[[nodiscard]] std::error_code close_file(int& fd);
// A second descriptor of the same open file (close-on-exec).
[[nodiscard]] std::error_code duplicate_file(int fd, int& copy);
// Refuses what is not a regular file (a FIFO, a device), then clears O_NONBLOCK: for a
// descriptor opened with it, so that opening a FIFO never waits.
[[nodiscard]] std::error_code refuse_unless_regular(int fd);

// --- Reading and writing -------------------------------------------------------------------

// One read at the descriptor's position: `got` is 0 at the end.
[[nodiscard]] std::error_code read_some(int fd, std::span<std::uint8_t> buffer, std::size_t& got);
// Reads into `buffer` from `offset` on until it is full or the file ends; `got` is how many
// bytes came. The descriptor's own offset does not move.
[[nodiscard]] std::error_code read_at(int fd, std::span<std::uint8_t> buffer, std::int64_t offset,
                                      std::size_t& got);
// Writes all of `bytes` at the descriptor's position (a pipe, a device, standard output).
[[nodiscard]] std::error_code write_all(int fd, std::span<const std::uint8_t> bytes);
// Writes all of `bytes` at `offset`; a write that puts nothing out is a full disk.
[[nodiscard]] std::error_code write_at(int fd, std::span<const std::uint8_t> bytes,
                                       std::int64_t offset);
// Writes all of `pieces` in one call where it can, at `offset`, or at the descriptor's
// position when `at_position` (the end, for a descriptor opened with O_APPEND). The pieces
// are used up as they go out.
[[nodiscard]] std::error_code write_pieces(int fd, std::span<iovec> pieces, std::int64_t offset,
                                           bool at_position);
[[nodiscard]] std::error_code truncate_file(int fd, std::int64_t size);

// --- To the disk ---------------------------------------------------------------------------

// Waits until the file's data and its metadata are on the disk (also for a folder).
[[nodiscard]] std::error_code sync_file(int fd);
// Waits until the file's data (and the size that reaches it) is on the disk.
[[nodiscard]] std::error_code sync_data(int fd);
// Starts writing these bytes out to the disk and does not wait: a head start for a later
// sync, which reports any failure.
void start_write_back(int fd, std::int64_t offset, std::int64_t length);

// --- Status and names ----------------------------------------------------------------------

[[nodiscard]] std::error_code file_status(int fd, struct stat& status);
// The status of the name itself: a symbolic link is not followed.
[[nodiscard]] std::error_code name_status(const std::string& path, struct stat& status);
// The status of the file the name leads to, through symbolic links.
[[nodiscard]] std::error_code followed_status(const std::string& path, struct stat& status);
// Where the symbolic link `path` points, as it is written in the link.
[[nodiscard]] std::error_code read_link(const std::string& path, std::string& target);
// Whether this user may write `path` (its own permission, not the folder's).
[[nodiscard]] std::error_code check_write_access(const std::string& path);
// The names in the folder `directory`, "." and ".." left out, in no order.
[[nodiscard]] std::error_code list_folder(const std::string& directory,
                                          std::vector<std::string>& names);
[[nodiscard]] std::error_code rename_file(const std::string& from, const std::string& to);
// Fails with EEXIST when `to` exists.
[[nodiscard]] std::error_code rename_without_replacing(const std::string& from,
                                                       const std::string& to);
[[nodiscard]] std::error_code remove_file(const std::string& path);
[[nodiscard]] std::error_code change_owner(int fd, uid_t owner, gid_t group);
[[nodiscard]] std::error_code change_mode(int fd, mode_t mode);
// A new file made exclusively, mode 0600, from `path_template`: its last `suffix_length`
// characters are kept, the six "XXXXXX" before them replaced; `path_template` becomes the name.
[[nodiscard]] std::error_code make_unique_file(std::string& path_template, int suffix_length,
                                               int& fd);
// The permissions a new file gets from this process: 0666 less the umask.
mode_t new_file_mode();
// Who this process acts as towards files (its effective user).
uid_t acting_user();

// --- What guards a file beyond its permission bits -----------------------------------------

// Gives open file `to` the POSIX access control list of the file `from` (and with it the
// permission bits the list holds), through libacl; where that list says no more than the
// bits, any list `to` had (a folder's default one) goes. Nothing to give where `from`'s file
// system has no lists. Fails (EOPNOTSUPP where `to` cannot hold it) rather than leave `to`
// more open or closed than `from`.
[[nodiscard]] std::error_code copy_access_list(const std::string& from, int to);
// Gives open file `to` the extended attributes of open file `from`, access lists aside,
// through libattr: those this user may not set there (another's security label, a
// privileged name) or that `to`'s file system cannot hold are left out; any other failure
// (a full disk) is returned.
[[nodiscard]] std::error_code copy_extended_attributes(int from, int to);

// --- Unnamed files and locks ---------------------------------------------------------------

// A new file with no name in `directory`, open for reading and writing, mode 0600. Fails
// with EOPNOTSUPP where the file system cannot make one.
[[nodiscard]] std::error_code open_unnamed_file(const std::string& directory, int& fd);
// Gives the unnamed file `fd` the name `path`; fails with EEXIST when it is taken.
[[nodiscard]] std::error_code name_unnamed_file(int fd, const std::string& path);

// Takes a write lock on the whole of open file `fd` (to its end, however far it grows),
// waiting while another holder has it. The lock belongs to the open file description:
// released when its last descriptor closes.
[[nodiscard]] std::error_code lock_whole_file(int fd);
// The same without waiting, a read lock for `fd` opened only for reading: `taken` is false
// when another open file description holds a lock that keeps it out.
[[nodiscard]] std::error_code try_lock_whole_file(int fd, bool for_reading, bool& taken);
// Gives back the lock of lock_whole_file while `fd` stays open.
[[nodiscard]] std::error_code unlock_whole_file(int fd);

// The process that holds a lock keeping this write lock out of `fd`'s file, where the system
// tells it (a process lock's owner, or /proc/locks for an open file description's); 0 when
// it does not, or when no lock keeps it out.
[[nodiscard]] std::error_code lock_holder(int fd, pid_t& holder);

// The BSD lock (flock) on open file `fd`, which programs other than these take (a backup
// script's flock(1)): exclusive, of the open file description, as the lock above is.
// Without waiting (`taken` false when another holds it), or waiting; and given back.
[[nodiscard]] std::error_code try_flock_whole_file(int fd, bool& taken);
[[nodiscard]] std::error_code flock_whole_file(int fd);
[[nodiscard]] std::error_code unflock_whole_file(int fd);
// The process that holds a lock on `fd`'s file, where /proc/locks names one (for a BSD lock,
// which no fcntl call names); 0 when it does not.
[[nodiscard]] std::error_code flock_holder(int fd, pid_t& holder);

// Whether the file system that `fd` lies on keeps its file locks on this machine, out of
// sight of other machines that share its files: a FUSE file system (sshfs and the like),
// whose locks the kernel keeps itself unless the file system's own program takes them on.
[[nodiscard]] std::error_code locks_stay_on_this_machine(int fd, bool& local);

// --- The stock in the browser's storage ---------------------------------------------------
//
// On Linux the stock lives in its files alone: these do nothing. In the browser the program's
// files are in memory and the stock is saved in the browser's storage, shared by every tab of
// the page (records/stock_storage.js): loaded into memory, saved from it.

// Loads the stock as the storage holds it now, so that a read sees what other tabs changed.
// While this program holds the storage's lock, does nothing: its own files are the stock then.
[[nodiscard]] std::error_code load_stored_stock();
// Takes the lock that every tab's changes take, waiting while another holds it, and loads
// the stock. Taken before the stock file is opened and locked (StockLock).
[[nodiscard]] std::error_code lock_and_load_stock();
// Saves the stock into the storage, in one durable step, then gives the lock back, even when
// the save fails: the stored stock is then as it was, and the failure is returned.
[[nodiscard]] std::error_code save_stock_and_unlock();

// --- Processes -----------------------------------------------------------------------------

// A copy of this process (fork): `child` is 0 in the copy, the copy's id in this one.
[[nodiscard]] std::error_code start_process(pid_t& child);
// In the copy: runs the program `path` with `arguments` (null-ended); returns only on a failure.
[[nodiscard]] std::error_code exec_program(const char* path, char* const arguments[]);
// Waits until `child` ends; `status` is waitpid's.
[[nodiscard]] std::error_code wait_for_process(pid_t child, int& status);

// --- The table of calls --------------------------------------------------------------------
//
// Every system call the functions above make goes through this table, one entry per call, so
// that a test can replace any one of them: fail it with any errno, make it come up short, end
// the process there, or run a substitute (a model of a file system). An entry returns what
// the system call returns, -1 with errno set on a failure; the functions above retry an entry
// that fails with EINTR (all but close) and go on after a short transfer, as they do for the
// system's own calls.

enum class FileCall : std::uint8_t {
    open,
    open_unnamed,  // open(O_TMPFILE) in a folder
    link,          // linkat: an unnamed file given its name
    rename,
    rename_without_replacing,  // renameat2(RENAME_NOREPLACE)
    unlink,
    fstat,
    lstat,
    stat,
    readlink,
    access,  // faccessat(AT_EACCESS)
    read,
    pread,
    write,
    pwrite,
    writev,
    pwritev,
    fsync,
    fdatasync,
    sync_file_range,
    ftruncate,
    fchmod,
    fchown,
    copy_access_list,  // libacl: acl_get_file, then acl_set_fd
    copy_attributes,   // libattr: attr_copy_fd
    geteuid,
    lock,       // fcntl(F_OFD_SETLKW)
    try_lock,   // fcntl(F_OFD_SETLK), which also gives a lock back
    get_lock,   // fcntl(F_OFD_GETLK): who holds a lock that keeps one out
    flock,      // flock: the BSD lock, taken, tried or given back
    fstatfs,    // the file system a file lies on
    get_flags,  // fcntl(F_GETFL)
    set_flags,  // fcntl(F_SETFL)
    dup,        // fcntl(F_DUPFD_CLOEXEC)
    readdir,    // opendir, readdir and closedir: a folder's names
    close,
    make_unique,  // mkostemps: a named temporary file
    fork,
    exec,  // execv, in the child
    wait,  // waitpid
};

// The number of entries; FileCall's values are 0 to this less one.
inline constexpr int kFileCallCount = static_cast<int>(FileCall::wait) + 1;

// The entry's name as the system knows it ("open", "pwritev", ...).
std::string_view file_call_name(FileCall call);

// One entry per FileCall, in the same order, each of the system call's own shape.
struct FileCalls {
    std::function<int(const char* path, int flags, mode_t mode)> open;
    std::function<int(const char* directory)> open_unnamed;
    std::function<int(int fd, const char* path)> link;
    std::function<int(const char* from, const char* to)> rename;
    std::function<int(const char* from, const char* to)> rename_without_replacing;
    std::function<int(const char* path)> unlink;
    std::function<int(int fd, struct stat* status)> fstat;
    std::function<int(const char* path, struct stat* status)> lstat;
    std::function<int(const char* path, struct stat* status)> stat;
    std::function<ssize_t(const char* path, char* buffer, std::size_t size)> readlink;
    std::function<int(const char* path, int mode)> access;
    std::function<ssize_t(int fd, void* buffer, std::size_t size)> read;
    std::function<ssize_t(int fd, void* buffer, std::size_t size, off_t offset)> pread;
    std::function<ssize_t(int fd, const void* bytes, std::size_t size)> write;
    std::function<ssize_t(int fd, const void* bytes, std::size_t size, off_t offset)> pwrite;
    std::function<ssize_t(int fd, const iovec* pieces, int count)> writev;
    std::function<ssize_t(int fd, const iovec* pieces, int count, off_t offset)> pwritev;
    std::function<int(int fd)> fsync;
    std::function<int(int fd)> fdatasync;
    std::function<int(int fd, off_t offset, off_t length)> sync_file_range;
    std::function<int(int fd, off_t size)> ftruncate;
    std::function<int(int fd, mode_t mode)> fchmod;
    std::function<int(int fd, uid_t owner, gid_t group)> fchown;
    std::function<int(const char* from, int to)> copy_access_list;
    std::function<int(int from, int to)> copy_attributes;
    std::function<uid_t()> geteuid;
    std::function<int(int fd, const struct flock* lock)> lock;
    std::function<int(int fd, const struct flock* lock)> try_lock;
    std::function<int(int fd, struct flock* lock)> get_lock;
    std::function<int(int fd, int operation)> flock;
    std::function<int(int fd, struct statfs* status)> fstatfs;
    std::function<int(int fd)> get_flags;
    std::function<int(int fd, int flags)> set_flags;
    std::function<int(int fd)> dup;
    std::function<int(const char* directory, std::vector<std::string>& names)> readdir;
    std::function<int(int fd)> close;
    std::function<int(std::string& path_template, int suffix_length, int flags)> make_unique;
    std::function<pid_t()> fork;
    std::function<int(const char* path, char* const arguments[])> exec;
    std::function<pid_t(pid_t child, int* status)> wait;
};

// Calls `visit(entry, call)` for every entry of `calls`, in FileCall's order: the one list of
// which entry is which call, for tests that treat every call alike.
template <typename Calls, typename Visit>
void for_each_file_call(Calls& calls, Visit visit) {
    visit(calls.open, FileCall::open);
    visit(calls.open_unnamed, FileCall::open_unnamed);
    visit(calls.link, FileCall::link);
    visit(calls.rename, FileCall::rename);
    visit(calls.rename_without_replacing, FileCall::rename_without_replacing);
    visit(calls.unlink, FileCall::unlink);
    visit(calls.fstat, FileCall::fstat);
    visit(calls.lstat, FileCall::lstat);
    visit(calls.stat, FileCall::stat);
    visit(calls.readlink, FileCall::readlink);
    visit(calls.access, FileCall::access);
    visit(calls.read, FileCall::read);
    visit(calls.pread, FileCall::pread);
    visit(calls.write, FileCall::write);
    visit(calls.pwrite, FileCall::pwrite);
    visit(calls.writev, FileCall::writev);
    visit(calls.pwritev, FileCall::pwritev);
    visit(calls.fsync, FileCall::fsync);
    visit(calls.fdatasync, FileCall::fdatasync);
    visit(calls.sync_file_range, FileCall::sync_file_range);
    visit(calls.ftruncate, FileCall::ftruncate);
    visit(calls.fchmod, FileCall::fchmod);
    visit(calls.fchown, FileCall::fchown);
    visit(calls.copy_access_list, FileCall::copy_access_list);
    visit(calls.copy_attributes, FileCall::copy_attributes);
    visit(calls.geteuid, FileCall::geteuid);
    visit(calls.lock, FileCall::lock);
    visit(calls.try_lock, FileCall::try_lock);
    visit(calls.get_lock, FileCall::get_lock);
    visit(calls.flock, FileCall::flock);
    visit(calls.fstatfs, FileCall::fstatfs);
    visit(calls.get_flags, FileCall::get_flags);
    visit(calls.set_flags, FileCall::set_flags);
    visit(calls.dup, FileCall::dup);
    visit(calls.readdir, FileCall::readdir);
    visit(calls.close, FileCall::close);
    visit(calls.make_unique, FileCall::make_unique);
    visit(calls.fork, FileCall::fork);
    visit(calls.exec, FileCall::exec);
    visit(calls.wait, FileCall::wait);
}

// The table every call of the door goes through. Tests change its entries (and put them back
// from system_file_calls()); not for threads: change it while no file call runs.
FileCalls& file_calls();
// The system's own calls, as the table starts.
const FileCalls& system_file_calls();

}  // namespace bookshop
