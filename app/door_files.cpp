// The screen's file access through the door.
#include "app/door_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <system_error>

#include "records/file_system.h"
#include "records/paths.h"
#include "records/planted_names.h"
#include "records/stock_errors.h"
#include "screen/files/file_access.h"

namespace bookshop {

namespace {

// Times a name in a shared folder is looked at again when it changed between the look and the
// open (a file or link another program made there meanwhile) before giving up.
constexpr int kMostLooks = 3;

// Opens `path` to be written, with `how` (O_CREAT, O_EXCL, O_TRUNC, O_NOFOLLOW), without
// waiting for a FIFO's reader: a FIFO that nobody reads is refused at once, so that a
// setting can never hang the program. What is opened then waits as a pipe or a terminal does
// when it is full, as a shell's `>` would.
std::error_code open_without_waiting(const std::string& path, int how, int& fd) {
    const std::error_code error = open_file(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | how, 0666, fd);
    if (error == std::errc::no_such_device_or_address) {
        struct stat status{};
        if (!followed_status(path, status) && S_ISFIFO(status.st_mode)) {
            return StockErrc::unread_fifo;
        }
    }
    if (error) {
        return error;
    }
    if (const std::error_code blocking = clear_nonblocking(fd)) {
        static_cast<void>(close_file(fd));
        return blocking;
    }
    return {};
}

// A file that the settings name, emptied and written; links are followed, but never another
// user's in a folder anyone may write into (records/planted_names.h). Where the file lies in
// such a folder, its name is opened itself, never through a link, and made only new, so that
// nothing another user put there, before or meanwhile, is written into; an existing file or
// FIFO there is written only when it is this user's or the folder owner's. Elsewhere nobody
// else can put a name, and it is opened as a shell opens it (which also reaches what
// /dev/stdout and /proc/self/fd/N name).
std::error_code open_replacing(const std::string& path, int& fd) {
    for (int look = 0; look < kMostLooks; ++look) {
        std::string target;
        if (const StockError refusal = follow_links(path, target)) {
            return refusal.error;
        }
        struct stat folder{};
        if (const std::error_code error = followed_status(folder_of(target), folder)) {
            return error;
        }
        if (!is_shared_sticky(folder)) {
            return open_without_waiting(path, O_CREAT | O_TRUNC, fd);
        }
        struct stat named{};
        if (const std::error_code error = name_status(target, named)) {
            if (error != std::errc::no_such_file_or_directory) {
                return error;
            }
            const std::error_code made = open_without_waiting(target, O_CREAT | O_EXCL, fd);
            if (made != std::errc::file_exists) {
                return made;
            }
            continue;  // taken meanwhile: looked at again
        }
        if (S_ISLNK(named.st_mode)) {
            continue;  // a link made since the links were followed: followed again
        }
        if (const std::error_code refusal = refuse_planted(folder, named)) {
            return refusal;
        }
        // This user's or the folder owner's: nobody else may replace it there.
        return open_without_waiting(target, O_TRUNC | O_NOFOLLOW, fd);
    }
    return std::make_error_code(std::errc::file_exists);
}

}  // namespace

std::error_code DoorFiles::open_to_write(const std::string& path, Creation creation, int& fd) {
    if (creation == Creation::replacing) {
        return open_replacing(path, fd);
    }
    // O_EXCL also refuses a symbolic link at the name, wherever it leads.
    return open_file(path, O_WRONLY | O_CREAT | O_EXCL, 0666, fd);
}

std::error_code DoorFiles::write_all(int fd, std::span<const std::uint8_t> bytes) {
    return bookshop::write_all(fd, bytes);
}

std::error_code DoorFiles::read_some(int fd, std::span<std::uint8_t> buffer, std::size_t& got) {
    return bookshop::read_some(fd, buffer, got);
}

std::error_code DoorFiles::close(int& fd) {
    return close_file(fd);
}

std::error_code DoorFiles::remove(const std::string& path) {
    return remove_file(path);
}

std::error_code DoorFiles::make_folders(const std::string& path) {
    // Each folder from the top down ("a", "a/b", "a/b/c"); one that is there already is passed,
    // unless another user may have put it (or a link to it) there for this program's files.
    for (std::size_t end = 0; end != std::string::npos;) {
        end = path.find('/', end + 1);
        const std::string folder = path.substr(0, end);
        if (folder.empty() || folder.back() == '/') {
            continue;  // the root, or a doubled slash
        }
        const std::error_code error = make_folder(folder, 0777);
        if (error != std::errc::file_exists) {
            if (error) {
                return error;
            }
            continue;
        }
        if (const std::string last = name_of(folder); last == "." || last == "..") {
            continue;  // a folder already on the way, not a name anyone puts there
        }
        std::string target;
        if (const StockError refusal = follow_links(folder, target)) {
            return refusal.error;
        }
        struct stat status{};
        if (const std::error_code looked = name_status(target, status)) {
            return looked;
        }
        if (!S_ISDIR(status.st_mode)) {
            return std::make_error_code(std::errc::not_a_directory);
        }
        if (const std::error_code refusal = refuse_planted(target, status)) {
            return refusal;
        }
    }
    return {};
}

}  // namespace bookshop
