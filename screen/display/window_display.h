// The window the program shows by default: the SDL window on Linux, the page's canvas in the
// browser build. Which one is built is chosen with the platform (the top CMakeLists.txt).
#pragma once

#include <memory>

#include "screen/display/display.h"

namespace bookshop {

std::unique_ptr<Display> make_window_display();

}  // namespace bookshop
