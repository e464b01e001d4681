// Everything the program draws and reads through, built in one place and handed down.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "screen/console/console.h"
#include "screen/console/keyboard.h"
#include "screen/display/display.h"
#include "screen/drawing/graphics.h"
#include "screen/picture/presenter.h"
#include "screen/picture/screen_capture.h"
#include "screen/surface/console_text.h"
#include "screen/surface/drawn_borders.h"
#include "screen/surface/drawn_texts.h"
#include "screen/surface/frame.h"
#include "screen/trace/trace.h"

namespace bookshop {

// Builds the surfaces, presenter, graphics, console and keyboard around one frame and one text,
// then connects them in the constructor's body. Graphics calls the presenter before a clear, and
// the presenter calls graphics to finish deferred drawing before it composes. The display and the
// capture are held by reference and must outlive the Screen.
struct Screen {
    Screen(Display& display, Trace& trace, ScreenCapture& capture,
           std::optional<std::string> font_dir_setting)
        : display(display),
          presenter(frame, text, drawn_texts, drawn_borders, display, capture),
          graphics(frame, text, display, trace, std::move(font_dir_setting)),
          console(text, display, presenter, trace),
          keyboard(text, display, presenter, trace) {
        graphics.call_before_clear([this] { presenter.show_before_clear(); });
        // Drawing is rasterised only where someone looks: at a picture the presenter makes.
        graphics.defer_drawing();
        presenter.finish_frame_with([this] { graphics.finish_drawing(); });
        if (presenter.reads_text() || presenter.reads_cells()) {
            drawn_texts.keep();
        }
        if (presenter.reads_cells()) {
            drawn_texts.keep_extents();
            drawn_borders.keep();
        }
        graphics.note_texts_in(drawn_texts);
        graphics.note_borders_in(drawn_borders);
    }

    // The callbacks capture `this` and the presenter refers to its sibling members, so a copy
    // would still reach into the first Screen.
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    Display& display;
    // Members are initialised in this order: the surfaces must precede the presenter that binds to
    // them.
    Frame frame;
    ConsoleText text;
    DrawnTexts drawn_texts;
    DrawnBorders drawn_borders;
    Presenter presenter;
    Graphics graphics;
    Console console;
    Keyboard keyboard;
};

}  // namespace bookshop
