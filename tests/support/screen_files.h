// The screen's file access for tests: through the door, as the program's own (door_files), or
// straight to the system's calls past the door's table (UnseamedFiles), for a trace that a test
// reads back while its seam fails the operation's calls: no fault meant for the operation then
// lands on the trace.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>

#include "app/door_files.h"
#include "records/file_system.h"
#include "screen/files/file_access.h"

namespace bookshop::testing {

inline DoorFiles& door_files() {
    static DoorFiles files;
    return files;
}

class UnseamedFiles final : public FileAccess {
  public:
    std::error_code open_to_write(const std::string& path, Creation creation, int& fd) override {
        const int how = creation == Creation::new_only ? O_CREAT | O_EXCL : O_CREAT | O_TRUNC;
        fd = system_file_calls().open(path.c_str(), O_WRONLY | O_CLOEXEC | how, 0666);
        return fd < 0 ? errno_code() : std::error_code{};
    }
    std::error_code write_all(int fd, std::span<const std::uint8_t> bytes) override {
        while (!bytes.empty()) {
            const ssize_t put = system_file_calls().write(fd, bytes.data(), bytes.size());
            if (put <= 0) {
                return put < 0 ? errno_code() : std::make_error_code(std::errc::no_space_on_device);
            }
            bytes = bytes.subspan(static_cast<std::size_t>(put));
        }
        return {};
    }
    std::error_code read_some(int fd, std::span<std::uint8_t> buffer, std::size_t& got) override {
        const ssize_t count = system_file_calls().read(fd, buffer.data(), buffer.size());
        got = count > 0 ? static_cast<std::size_t>(count) : 0;
        return count < 0 ? errno_code() : std::error_code{};
    }
    std::error_code close(int& fd) override {
        const int result = system_file_calls().close(fd);
        fd = -1;
        return result < 0 ? errno_code() : std::error_code{};
    }
    std::error_code remove(const std::string& path) override {
        return system_file_calls().unlink(path.c_str()) < 0 ? errno_code() : std::error_code{};
    }
    std::error_code make_folders(const std::string& path) override {
        std::error_code error;
        std::filesystem::create_directories(path, error);
        return error;
    }
};

}  // namespace bookshop::testing
