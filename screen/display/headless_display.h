// The headless display: no window; key presses are the bytes of an input stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "screen/display/display.h"
#include "screen/files/file_access.h"
#include "screen/picture/image.h"

namespace bookshop {

// One byte a key: line feed and carriage return are Enter (13); a 0 byte takes the
// next byte as an extended key's scan code. When the input has ended, next_key writes
// "bookshop: keyboard input ended" to standard error and throws ProgramEnd{kExitInputEnded}.
// Delays do not sleep; the clock advances by them so that runs repeat exactly. The input is
// read through `files`, which must outlive the display.
class HeadlessDisplay : public Display {
  public:
    explicit HeadlessDisplay(FileAccess& files, int input_fd = 0);

    [[nodiscard]] bool open() override { return true; }
    void close() override {}
    bool visible() const override { return false; }
    void present(const Image&) override {}
    std::uint8_t next_key() override;
    void sleep_ms(int milliseconds) override;
    // The time the delays so far add up to.
    std::uint64_t clock_ms() const { return clock_ms_; }

  private:
    [[nodiscard]] bool fill_buffer();
    [[nodiscard]] bool next_byte(std::uint8_t& byte);

    FileAccess& files_;
    int input_fd_;
    std::vector<std::uint8_t> buffer_;
    std::size_t buffer_pos_ = 0;
    bool pending_scan_code_ = false;
    std::uint64_t clock_ms_ = 0;
};

}  // namespace bookshop
