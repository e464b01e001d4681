// Which display the program runs on, from the BOOKSHOP_DISPLAY setting.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "screen/display/display.h"
#include "screen/files/file_access.h"

namespace bookshop {

enum class DisplayKind : std::uint8_t { window, headless };

// Reads BOOKSHOP_DISPLAY's value (null or empty means the window). False when unknown.
[[nodiscard]] bool parse_display_kind(const char* setting, DisplayKind& kind);
// The message for an unknown BOOKSHOP_DISPLAY value, naming the two accepted values.
std::string unknown_display_message(const char* setting);

// `screenshot_folder` is where the window saves Ctrl+F5's screenshots: the current directory
// when empty, else that folder, made when missing (BOOKSHOP_PICTURES_DIR). The display reads
// and writes its files through `files`, which must outlive it.
std::unique_ptr<Display> make_display(DisplayKind kind, const std::string& screenshot_folder,
                                      FileAccess& files);

}  // namespace bookshop
