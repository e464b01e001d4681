// The window module's one entry: what the program looks up in the module it loads when a
// window is wanted (screen/display/window_module_loader.cpp), and what the module defines.
#pragma once

#include "screen/display/display.h"
#include "screen/files/file_access.h"

// A new window, the caller's to delete (through Display); Ctrl+F5 saves into
// `screenshot_folder`, made when missing, or the current directory when it is empty, through
// `files`, which must outlive the window.
extern "C" bookshop::Display* bookshop_make_window_display(bookshop::FileAccess* files,
                                                           const char* screenshot_folder);

namespace bookshop {

inline constexpr const char* kWindowModuleEntry = "bookshop_make_window_display";
using WindowModuleEntry = decltype(&bookshop_make_window_display);

}  // namespace bookshop
