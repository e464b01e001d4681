// The headless display: keys from an input stream, a simulated clock.
#include "screen/display/headless_display.h"

#include <cstdint>
#include <cstdio>

#include "screen/console/pc_keys.h"
#include "screen/files/file_access.h"
#include "screen/surface/program_end.h"

namespace bookshop {

namespace {

// Turns a byte stream into key codes: next_key takes its bytes from next_byte, which calls
// fill_buffer only once the last chunk is used up.
constexpr std::size_t kChunkSize = 4096;

}  // namespace

HeadlessDisplay::HeadlessDisplay(FileAccess& files, int input_fd)
    : files_(files), input_fd_(input_fd) {}

std::uint8_t HeadlessDisplay::next_key() {
    std::uint8_t byte = 0;
    if (!next_byte(byte)) {
        std::fputs("bookshop: keyboard input ended\n", stderr);
        std::fflush(stderr);
        throw ProgramEnd{kExitInputEnded};
    }
    // Tested before the 0 below, so the bytes 0 0 10 give 0, 0 and then Enter.
    if (pending_scan_code_) {
        // The byte after a 0 is a scan code, taken as it is even when it is 10 or 13.
        pending_scan_code_ = false;
        return byte;
    }
    if (byte == 0) {
        pending_scan_code_ = true;
        return 0;
    }
    // Each byte counts alone, so a CR LF pair gives two Enters.
    if (byte == '\n' || byte == '\r') {
        return kEnter;
    }
    return byte;
}

void HeadlessDisplay::sleep_ms(int milliseconds) {
    if (milliseconds > 0) {
        clock_ms_ += static_cast<std::uint64_t>(milliseconds);
    }
}

bool HeadlessDisplay::fill_buffer() {
    buffer_.resize(kChunkSize);
    buffer_pos_ = 0;
    std::size_t got = 0;
    // A failed read ends the keys as the input's end does.
    if (files_.read_some(input_fd_, buffer_, got) || got == 0) {
        buffer_.clear();
        return false;
    }
    buffer_.resize(got);
    return true;
}

bool HeadlessDisplay::next_byte(std::uint8_t& byte) {
    if (buffer_pos_ >= buffer_.size() && !fill_buffer()) {
        return false;
    }
    byte = buffer_[buffer_pos_++];
    return true;
}

}  // namespace bookshop
