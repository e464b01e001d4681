// A whole file written through the program's file access.
#include "screen/files/file_access.h"

#include <cstdint>
#include <span>
#include <string>
#include <system_error>

namespace bookshop {

std::error_code FileAccess::write_file(const std::string& path, Creation creation,
                                       std::span<const std::uint8_t> bytes) {
    int fd = -1;
    if (const std::error_code error = open_to_write(path, creation, fd)) {
        return error;
    }
    std::error_code error = write_all(fd, bytes);
    // A full disk may show only at the close (a network file system's write-back).
    if (const std::error_code closed = close(fd); !error) {
        error = closed;
    }
    if (error && creation == Creation::new_only) {
        // Made by this call alone, so a half-written file is this call's to take back.
        static_cast<void>(remove(path));
    }
    return error;
}

}  // namespace bookshop
