// The screen's file access made through the door to the file system (records/file_system.h),
// so that the trace, the screenshots, the screen's texts and the headless display's keys go
// through the same table of calls, retried and reported the same way, as the stock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <system_error>

#include "screen/files/file_access.h"

namespace bookshop {

class DoorFiles final : public FileAccess {
  public:
    [[nodiscard]] std::error_code open_to_write(const std::string& path, Creation creation,
                                                int& fd) override;
    [[nodiscard]] std::error_code write_all(int fd, std::span<const std::uint8_t> bytes) override;
    [[nodiscard]] std::error_code read_some(int fd, std::span<std::uint8_t> buffer,
                                            std::size_t& got) override;
    [[nodiscard]] std::error_code close(int& fd) override;
    [[nodiscard]] std::error_code remove(const std::string& path) override;
    [[nodiscard]] std::error_code make_folders(const std::string& path) override;
};

}  // namespace bookshop
