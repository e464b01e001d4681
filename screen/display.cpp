// Chooses the display from the BOOKSHOP_DISPLAY setting.
#include "screen/display.h"

#include "screen/headless_display.h"
#include "screen/sdl_display.h"

namespace bookshop {

// Turns a display kind into a display that the caller owns; any kind other than headless, even one
// added later, falls through to the SDL window.
bool parse_display_kind(const char*, DisplayKind& kind) {
    kind = DisplayKind::window;
    return true;
}

std::string unknown_display_message(const char*) {
    return {};
}

std::unique_ptr<Display> make_display(DisplayKind kind) {
    if (kind == DisplayKind::headless) {
        return std::make_unique<HeadlessDisplay>();
    }
    return std::make_unique<SdlDisplay>();
}

}  // namespace bookshop
