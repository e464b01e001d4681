// The moments at which the screen must be shown, as the operations that draw and read meet
// them. The presenter (screen/picture/presenter.h) decides what reaches the display then.
#pragma once

#include <cstdint>

namespace bookshop {

// What the program asks for when it waits: any one key (getch), or a typed line.
enum class InputAsk : std::uint8_t { key, line };

class Presentation {
  public:
    virtual ~Presentation() = default;

    // At a delay of that length.
    virtual void show_for_delay(int milliseconds) = 0;
    // The screen as it is now, such as a typed key's echo.
    virtual void show() = 0;
    // Before a key or a line is read.
    virtual void show_for_input(InputAsk ask) = 0;
};

}  // namespace bookshop
