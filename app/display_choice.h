// Which display the program runs on, from the BOOKSHOP_DISPLAY setting.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "screen/display/display.h"
#include "screen/display/terminal_choice.h"
#include "screen/files/file_access.h"

namespace bookshop {

enum class DisplayKind : std::uint8_t { window, headless, terminal };

// Reads BOOKSHOP_DISPLAY's value (null or empty means the window). False when unknown.
[[nodiscard]] bool parse_display_kind(const char* setting, DisplayKind& kind);
// The message for an unknown BOOKSHOP_DISPLAY value, naming the accepted values.
std::string unknown_display_message(const char* setting);

struct DisplaySettings {
    // Where the window saves Ctrl+F5's screenshots: the current directory when empty, else
    // that folder, made when missing (BOOKSHOP_PICTURES_DIR).
    std::string screenshot_folder;
    TerminalSettings terminal;
};

// The display of that kind, which reads and writes its files through `files` (which must
// outlive it); none when it cannot be had (the terminal display without a terminal), with the
// one-line reason in `refusal`.
std::unique_ptr<Display> make_display(DisplayKind kind, const DisplaySettings& settings,
                                      FileAccess& files, std::string& refusal);

}  // namespace bookshop
