// Chooses the display from the BOOKSHOP_DISPLAY setting.
#include "app/display_choice.h"

#include <memory>
#include <string>
#include <string_view>

#include "screen/display/display.h"
#include "screen/display/headless_display.h"
#include "screen/display/window_display.h"
#include "screen/files/file_access.h"
#include "screen/text/terminal_text.h"

namespace bookshop {

bool parse_display_kind(const char* setting, DisplayKind& kind) {
    // A string_view must not be built from a null pointer, so an unset variable becomes an empty
    // view here.
    const std::string_view value = setting == nullptr ? std::string_view() : setting;
    if (value.empty() || value == "window") {
        kind = DisplayKind::window;
        return true;
    }
    if (value == "headless") {
        kind = DisplayKind::headless;
        return true;
    }
    if (value == "terminal") {
        kind = DisplayKind::terminal;
        return true;
    }
    // `kind` is left unwritten, so a caller may use it only after a true result.
    return false;
}

std::string unknown_display_message(const char* setting) {
    return std::string(
               "bookshop: BOOKSHOP_DISPLAY must be \"window\", \"headless\" or \"terminal\", "
               "not \"") +
           escape_for_terminal(setting == nullptr ? "" : setting) + "\"";
}

// Only the terminal case is handed `refusal`; the other two leave it as it was.
std::unique_ptr<Display> make_display(DisplayKind kind, const DisplaySettings& settings,
                                      FileAccess& files, std::string& refusal) {
    switch (kind) {
        case DisplayKind::headless:
            return std::make_unique<HeadlessDisplay>(files);
        case DisplayKind::terminal:
            return make_terminal_display(settings.terminal, refusal);
        // The window leaves the switch for the return below it, which gives the function a result
        // on every path, even for a value outside the three kinds.
        case DisplayKind::window:
            break;
    }
    return make_window_display(files, settings.screenshot_folder);
}

}  // namespace bookshop
