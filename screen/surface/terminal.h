// The device a person sits at, as the graphics and console operations need it: a screen to
// open and close, the keys typed, and time passing.
//
// Every display (screen/display/display.h) is one. It is declared down here, beside the
// frame and the cells, so that the operations above reach the platform without knowing it.
#pragma once

#include <cstdint>

namespace bookshop {

class Terminal {
  public:
    virtual ~Terminal() = default;

    // Opens the screen (called by initgraph); false when no screen can be opened.
    [[nodiscard]] virtual bool open() = 0;
    // Closes the screen (closegraph); harmless when not open.
    virtual void close() = 0;

    // The next byte of the PC key stream: a character code, or 0 followed by a scan
    // code for an extended key. Blocks until one comes. Throws ProgramEnd when no key
    // can ever come (window closed: status 0; headless input ended: status 3).
    virtual std::uint8_t next_key() = 0;

    virtual void sleep_ms(int milliseconds) = 0;
};

}  // namespace bookshop
