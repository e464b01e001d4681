// Shows the screen at every wait: each delay and each time the keyboard is asked.
#pragma once

#include "screen/console/console_text.h"
#include "screen/display/compose.h"
#include "screen/display/display.h"
#include "screen/display/screen_capture.h"
#include "screen/drawing/frame.h"

namespace bookshop {

class Presenter {
  public:
    Presenter(const Frame& frame, const ConsoleText& text, Display& display, ScreenCapture& capture)
        : frame_(frame), text_(text), display_(display), capture_(capture) {}

    void show();            // before a delay
    void show_for_input();  // before a key or a line is read: also the numbered PNG
    Image image() const { return compose(frame_, text_); }

  private:
    const Frame& frame_;
    const ConsoleText& text_;
    Display& display_;
    ScreenCapture& capture_;
};

}  // namespace bookshop
