// The narrow door to the platform: show a screen, take key presses, wait.
//
// Implemented by the SDL window (screen/display/sdl_display.*), the headless display
// (screen/display/headless_display.*) and, in the browser build, the page's canvas
// (screen/display/web_display.*); app/display_choice.* picks one. Nothing above this
// header knows SDL exists, and nothing but main knows the backends.
#pragma once

#include <cstdint>

#include "screen/display/image.h"

namespace bookshop {

class Display {
  public:
    virtual ~Display() = default;

    // Opens the screen (called by initgraph); false when no screen can be opened.
    [[nodiscard]] virtual bool open() = 0;
    // Closes the screen (closegraph); harmless when not open.
    virtual void close() = 0;

    // Whether shown images reach anyone; lets callers skip composing for nobody.
    virtual bool visible() const = 0;
    virtual void present(const Image& image) = 0;

    // The next byte of the PC key stream: a character code, or 0 followed by a scan
    // code for an extended key. Blocks until one comes. Throws ProgramEnd when no key
    // can ever come (window closed: status 0; headless input ended: status 3).
    virtual std::uint8_t next_key() = 0;

    virtual void sleep_ms(int milliseconds) = 0;
    virtual std::uint64_t now_ms() = 0;
};

}  // namespace bookshop
