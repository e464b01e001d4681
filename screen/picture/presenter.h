// Shows the screen at every wait (each delay, each time the keyboard is asked), at each typed
// key's echo and just before the screen is cleared.
#pragma once

#include <functional>
#include <utility>

#include "screen/picture/cell_grid.h"
#include "screen/picture/compose.h"
#include "screen/picture/image.h"
#include "screen/picture/picture_output.h"
#include "screen/picture/screen_capture.h"
#include "screen/surface/console_text.h"
#include "screen/surface/drawn_borders.h"
#include "screen/surface/drawn_texts.h"
#include "screen/surface/frame.h"
#include "screen/surface/presentation.h"

namespace bookshop {

class Presenter : public Presentation {
  public:
    Presenter(const Frame& frame, const ConsoleText& text, const DrawnTexts& drawn,
              const DrawnBorders& borders, PictureOutput& display, ScreenCapture& capture)
        : frame_(frame),
          text_(text),
          drawn_(drawn),
          borders_(borders),
          display_(display),
          capture_(capture) {}

    // Whether the screen's text is read, by the display or as numbered text files: then the
    // drawn texts must be kept.
    bool reads_text() const { return display_.reads_text() || capture_.wants_numbered_text(); }
    // Whether the display shows the screen as character cells: then the drawn texts and
    // borders must be kept.
    bool reads_cells() const { return display_.cell_picture().has_value(); }

    // An animation draws a frame, clears it and waits, so the picture a person must see is
    // the one just before the clear: it is shown then and stays up through the delay that
    // follows, when that delay is an animation frame's; what was drawn after the clear shows
    // with the next picture. A longer delay is a pause and shows the screen as it is.
    void show_before_clear();
    void show_for_delay(int milliseconds) override;
    void show() override;  // the screen as it is now, such as a typed key's echo
    // Before a key or a line is read: also the numbered PNG, and the screen's text where it
    // is read.
    void show_for_input(InputAsk ask) override;
    // The screen as it is now, for the final screenshot.
    Image image() { return composed(); }

    // Runs before every picture is composed, so that the frame holds all that was drawn:
    // the screen's graphics rasterise there what they kept (Graphics::defer_drawing).
    void finish_frame_with(std::function<void()> finish_frame) {
        finish_frame_ = std::move(finish_frame);
    }

    // Delays shorter than this are an animation's frames (10 a second or faster).
    static constexpr int kLongestFrameMs = 100;

  private:
    // The screen to a display that looks: as cells where it shows cells (with the cursor,
    // where it is shown), else as `image` (made here when not given).
    void show_to_display(const Image* image, bool cursor_shown);
    // The frame with all that was drawn rasterised into it.
    void finish_frame();
    Image composed();

    const Frame& frame_;
    const ConsoleText& text_;
    const DrawnTexts& drawn_;
    const DrawnBorders& borders_;
    PictureOutput& display_;
    ScreenCapture& capture_;
    bool showing_before_clear_ = false;
    // Since the last ask for a key or a line, and until the next delay or clear: the cursor
    // stands where the typing goes, also at each typed key's echo.
    bool waiting_for_input_ = false;
    std::function<void()> finish_frame_;
};

}  // namespace bookshop
