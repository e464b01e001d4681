// What the screen layer does with files: the trace, screenshots and the screen's texts
// written, the headless display's keys read. The screen makes no file call of its own: the
// program hands it an implementation built on its one door to the file system
// (app/door_files.h), so that every call of the program goes through that door.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <system_error>

namespace bookshop {

// What may stand at the name of a file opened to be written.
enum class Creation : std::uint8_t {
    replacing,  // a file there is emptied and written (the settings' named outputs)
    new_only,   // fails with EEXIST when the name is taken, a link included: nobody's file
                // is ever written over (the screenshots a window numbers itself)
};

class FileAccess {
  public:
    virtual ~FileAccess() = default;

    // Opens `path` for writing, made when missing (0666 less the umask); `fd` is -1 on a
    // failure.
    [[nodiscard]] virtual std::error_code open_to_write(const std::string& path, Creation creation,
                                                        int& fd) = 0;
    [[nodiscard]] virtual std::error_code write_all(int fd,
                                                    std::span<const std::uint8_t> bytes) = 0;
    // One read at the descriptor's position: `got` is 0 at the end.
    [[nodiscard]] virtual std::error_code read_some(int fd, std::span<std::uint8_t> buffer,
                                                    std::size_t& got) = 0;
    // Closes `fd` and sets it to -1.
    [[nodiscard]] virtual std::error_code close(int& fd) = 0;
    [[nodiscard]] virtual std::error_code remove(const std::string& path) = 0;
    // Makes the folder `path` and every folder above it that is missing.
    [[nodiscard]] virtual std::error_code make_folders(const std::string& path) = 0;

    // The whole of `bytes` as the file `path`: opened, written and closed, the first failure
    // returned. A file this call made is removed again when it cannot be written whole.
    [[nodiscard]] std::error_code write_file(const std::string& path, Creation creation,
                                             std::span<const std::uint8_t> bytes);
};

}  // namespace bookshop
