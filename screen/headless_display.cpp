// The headless display: keys from an input stream, a simulated clock.
#include "screen/headless_display.h"

#include "screen/program_end.h"

namespace bookshop {

HeadlessDisplay::HeadlessDisplay(int input_fd) : input_fd_(input_fd) {}

std::uint8_t HeadlessDisplay::next_key() {
    throw ProgramEnd{3};
}

void HeadlessDisplay::sleep_ms(int milliseconds) {
    clock_ms_ += milliseconds;
}

bool HeadlessDisplay::fill_buffer() {
    return false;
}

bool HeadlessDisplay::next_byte(std::uint8_t&) {
    return false;
}

}  // namespace bookshop
