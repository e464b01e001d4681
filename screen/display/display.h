// The narrow door to the platform: show a screen, take key presses, wait.
//
// Implemented by the window (screen/display/window_display_sdl.* on Linux, the page's canvas
// in screen/display/window_display_browser.* in the browser build) and the headless display
// (screen/display/headless_display.*); app/display_choice.* picks one. The operations see it
// as the terminal (screen/surface/terminal.h) and the presenter as the picture output
// (screen/picture/picture_output.h): none of them knows SDL exists, and nothing but main
// knows the backends.
#pragma once

#include "screen/picture/picture_output.h"
#include "screen/surface/terminal.h"

namespace bookshop {

class Display : public Terminal, public PictureOutput {};

}  // namespace bookshop
