// The window the program shows by default: the SDL window on Linux, the page's canvas in the
// browser build. Which one is built is chosen with the platform (the top CMakeLists.txt).
#pragma once

#include <memory>
#include <string>

#include "screen/display/display.h"
#include "screen/files/file_access.h"

namespace bookshop {

// `screenshot_folder` is where the window saves Ctrl+F5's screenshots: the current directory
// when empty, else that folder, made when missing; through `files`, which must outlive the
// window.
std::unique_ptr<Display> make_window_display(FileAccess& files,
                                             const std::string& screenshot_folder);

}  // namespace bookshop
