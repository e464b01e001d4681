// The one door to the file system: every system call of the stock, the stock tool, their files
// and the screen's (app/door_files.h), each retried through interruptions, each failure an
// error code.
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
#include <iterator>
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
// A new folder `path`, with `mode` less the umask; fails with EEXIST when the name is taken.
[[nodiscard]] std::error_code make_folder(const std::string& path, mode_t mode);
[[nodiscard]] std::error_code change_owner(int fd, uid_t owner, gid_t group);
[[nodiscard]] std::error_code change_mode(int fd, mode_t mode);
// The permissions a new file gets from this process: 0666 less the umask.
mode_t new_file_mode();
// Who this process acts as towards files (its effective user).
uid_t acting_user();
// This process's id.
pid_t this_process();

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
// Whether another open file description holds a lock that keeps this write lock out of
// `fd`'s file: only asked, nothing taken, so that a pass that only reads never keeps a
// change out, not even for a moment.
[[nodiscard]] std::error_code lock_held_elsewhere(int fd, bool& held);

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

// --- Calls off the clerk's path ------------------------------------------------------------

// Marks the calling thread's file calls, for as long as it runs, as made off the clerk's path
// (OffPathClose's helper, which only closes): when they come, among the program's own, differs
// from run to run, so a test that numbers the program's calls leaves them out (ScopedSeam).
void mark_calls_off_path();
[[nodiscard]] bool calls_are_off_path();

// --- The table of calls --------------------------------------------------------------------
//
// Every system call the functions above make goes through this table, one entry per call, so
// that a test can replace any one of them: fail it with any errno, make it come up short, end
// the process there, or run a substitute (a model of a file system). An entry returns what
// the system call returns, -1 with errno set on a failure; the functions above retry an entry
// that fails with EINTR (all but close, and those that cannot fail) and go on after a short
// transfer, as they do for the system's own calls.

// Whether a call can fail at all: geteuid, getpid and umask cannot, so the door never looks
// for a failure of theirs, and a test's seam cannot fail them.
enum class Failing : std::uint8_t { can_fail, never_fails };

// The list of entries, one row per call: its name (the entry's, and the name tests see),
// whether it can fail, and its shape, the system call's own. FileCall, FileCalls,
// for_each_file_call and the names are all made from these rows, so adding a call is one row
// here, its system form (make_system_calls or set_platform_calls) and the door's function
// that makes it. The entries not named for their system call: open_unnamed (open with
// O_TMPFILE in a folder), link (linkat: an unnamed file given its name),
// rename_without_replacing (renameat2 with RENAME_NOREPLACE), access (faccessat with
// AT_EACCESS), copy_access_list (libacl's acl_get_file, then acl_set_fd), copy_attributes
// (libattr's attr_copy_fd), lock, try_lock and get_lock (fcntl's F_OFD_SETLKW, F_OFD_SETLK,
// which also gives a lock back, and F_OFD_GETLK: who holds one), flock (the BSD lock: taken,
// tried, let go), fstatfs (the file system a file lies on), get_flags, set_flags and dup
// (fcntl's F_GETFL, F_SETFL and F_DUPFD_CLOEXEC), readdir (opendir, readdir and closedir: a
// folder's names), exec (execv, in the child) and wait (waitpid).
#define BOOKSHOP_FILE_CALLS(ROW)                                                              \
    ROW(open, can_fail, int(const char* path, int flags, mode_t mode))                        \
    ROW(open_unnamed, can_fail, int(const char* directory))                                   \
    ROW(link, can_fail, int(int fd, const char* path))                                        \
    ROW(rename, can_fail, int(const char* from, const char* to))                              \
    ROW(rename_without_replacing, can_fail, int(const char* from, const char* to))            \
    ROW(unlink, can_fail, int(const char* path))                                              \
    ROW(mkdir, can_fail, int(const char* path, mode_t mode))                                  \
    ROW(fstat, can_fail, int(int fd, struct stat* status))                                    \
    ROW(lstat, can_fail, int(const char* path, struct stat* status))                          \
    ROW(stat, can_fail, int(const char* path, struct stat* status))                           \
    ROW(readlink, can_fail, ssize_t(const char* path, char* buffer, std::size_t size))        \
    ROW(access, can_fail, int(const char* path, int mode))                                    \
    ROW(read, can_fail, ssize_t(int fd, void* buffer, std::size_t size))                      \
    ROW(pread, can_fail, ssize_t(int fd, void* buffer, std::size_t size, off_t offset))       \
    ROW(write, can_fail, ssize_t(int fd, const void* bytes, std::size_t size))                \
    ROW(pwrite, can_fail, ssize_t(int fd, const void* bytes, std::size_t size, off_t offset)) \
    ROW(writev, can_fail, ssize_t(int fd, const iovec* pieces, int count))                    \
    ROW(pwritev, can_fail, ssize_t(int fd, const iovec* pieces, int count, off_t offset))     \
    ROW(fsync, can_fail, int(int fd))                                                         \
    ROW(fdatasync, can_fail, int(int fd))                                                     \
    ROW(sync_file_range, can_fail, int(int fd, off_t offset, off_t length))                   \
    ROW(ftruncate, can_fail, int(int fd, off_t size))                                         \
    ROW(fchmod, can_fail, int(int fd, mode_t mode))                                           \
    ROW(fchown, can_fail, int(int fd, uid_t owner, gid_t group))                              \
    ROW(copy_access_list, can_fail, int(const char* from, int to))                            \
    ROW(copy_attributes, can_fail, int(int from, int to))                                     \
    ROW(geteuid, never_fails, uid_t())                                                        \
    ROW(getpid, never_fails, pid_t())                                                         \
    ROW(umask, never_fails, mode_t(mode_t mask))                                              \
    ROW(lock, can_fail, int(int fd, const struct flock* lock))                                \
    ROW(try_lock, can_fail, int(int fd, const struct flock* lock))                            \
    ROW(get_lock, can_fail, int(int fd, struct flock* lock))                                  \
    ROW(flock, can_fail, int(int fd, int operation))                                          \
    ROW(fstatfs, can_fail, int(int fd, struct statfs* status))                                \
    ROW(get_flags, can_fail, int(int fd))                                                     \
    ROW(set_flags, can_fail, int(int fd, int flags))                                          \
    ROW(dup, can_fail, int(int fd))                                                           \
    ROW(readdir, can_fail, int(const char* directory, std::vector<std::string>& names))       \
    ROW(close, can_fail, int(int fd))                                                         \
    ROW(fork, can_fail, pid_t())                                                              \
    ROW(exec, can_fail, int(const char* path, char* const arguments[]))                       \
    ROW(wait, can_fail, pid_t(pid_t child, int* status))

#define BOOKSHOP_FILE_CALL_VALUE(name, failing, shape) name,
enum class FileCall : std::uint8_t { BOOKSHOP_FILE_CALLS(BOOKSHOP_FILE_CALL_VALUE) };
#undef BOOKSHOP_FILE_CALL_VALUE

// Each entry's name, in FileCall's order: made from the same rows, so it can be neither short
// nor out of order.
#define BOOKSHOP_FILE_CALL_NAME(name, failing, shape) #name,
inline constexpr std::string_view kFileCallNames[] = {BOOKSHOP_FILE_CALLS(BOOKSHOP_FILE_CALL_NAME)};
#undef BOOKSHOP_FILE_CALL_NAME

// The number of entries; FileCall's values are 0 to this less one.
inline constexpr int kFileCallCount = static_cast<int>(std::size(kFileCallNames));

// The entry's name as the list spells it ("open", "pwritev", "open_unnamed", ...).
constexpr std::string_view file_call_name(FileCall call) {
    return kFileCallNames[static_cast<std::size_t>(call)];
}

#define BOOKSHOP_FILE_CALL_FAILING(name, failing, shape) Failing::failing,
inline constexpr Failing kFileCallFailing[] = {BOOKSHOP_FILE_CALLS(BOOKSHOP_FILE_CALL_FAILING)};
#undef BOOKSHOP_FILE_CALL_FAILING

constexpr bool file_call_can_fail(FileCall call) {
    return kFileCallFailing[static_cast<std::size_t>(call)] == Failing::can_fail;
}

// One entry per row, in FileCall's order, each of the system call's own shape.
struct FileCalls {
#define BOOKSHOP_FILE_CALL_ENTRY(name, failing, shape) std::function<shape> name;
    BOOKSHOP_FILE_CALLS(BOOKSHOP_FILE_CALL_ENTRY)
#undef BOOKSHOP_FILE_CALL_ENTRY
};

// Calls `visit(entry, call)` for every entry of `calls`, in FileCall's order: for tests that
// treat every call alike.
template <typename Calls, typename Visit>
void for_each_file_call(Calls& calls, Visit visit) {
#define BOOKSHOP_FILE_CALL_VISIT(name, failing, shape) visit(calls.name, FileCall::name);
    BOOKSHOP_FILE_CALLS(BOOKSHOP_FILE_CALL_VISIT)
#undef BOOKSHOP_FILE_CALL_VISIT
}

// The table every call of the door goes through. Tests change its entries (and put them back
// from system_file_calls()); not for threads: change it while no file call runs.
FileCalls& file_calls();
// The system's own calls, as the table starts.
const FileCalls& system_file_calls();

}  // namespace bookshop
