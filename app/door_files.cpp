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
#include "screen/files/file_access.h"

namespace bookshop {

std::error_code DoorFiles::open_to_write(const std::string& path, Creation creation, int& fd) {
    // O_EXCL also refuses a symbolic link at the name, wherever it leads.
    const int how = creation == Creation::new_only ? O_CREAT | O_EXCL : O_CREAT | O_TRUNC;
    return open_file(path, O_WRONLY | how, 0666, fd);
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
    // Each folder from the top down ("a", "a/b", "a/b/c"); one that is there already is passed.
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
        struct stat status{};
        if (const std::error_code looked = followed_status(folder, status)) {
            return looked;
        }
        if (!S_ISDIR(status.st_mode)) {
            return std::make_error_code(std::errc::not_a_directory);
        }
    }
    return {};
}

}  // namespace bookshop
