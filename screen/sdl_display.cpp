// The SDL window.
#include "screen/sdl_display.h"

namespace bookshop {

// Provides a display without a window: open() reports false, presenting does nothing, and key and
// clock calls return 0 at once without waiting.
SdlDisplay::SdlDisplay() {}
SdlDisplay::~SdlDisplay() {}
bool SdlDisplay::open() {
    return false;
}
void SdlDisplay::close() {}
void SdlDisplay::present(const Image&) {}
std::uint8_t SdlDisplay::next_key() {
    return 0;
}
void SdlDisplay::sleep_ms(int) {}
std::uint64_t SdlDisplay::now_ms() {
    return 0;
}
void SdlDisplay::pump_events(int) {}
void SdlDisplay::redraw() {}

}  // namespace bookshop
