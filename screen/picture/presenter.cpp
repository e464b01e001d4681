// Shows the composed screen when someone looks, and saves the numbered screenshots.
#include "screen/picture/presenter.h"

#include <string>

#include "screen/picture/compose.h"
#include "screen/picture/image.h"
#include "screen/picture/screen_text.h"
#include "screen/surface/presentation.h"

namespace bookshop {

// Each show call decides whether a picture is needed, and show_to_display makes it as cells or as
// pixels once finish_frame has brought pending drawing into the frame. Two flags carry state
// between calls: one marks a picture put up just before a clear, the other tells whether the
// cursor is shown. Where nobody looks and no numbered screenshots are wanted, the show calls
// compose nothing.
void Presenter::show_before_clear() {
    waiting_for_input_ = false;
    if (display_.visible()) {
        show_to_display(nullptr, false);
        showing_before_clear_ = true;
    }
}

void Presenter::show_for_delay(int milliseconds) {
    waiting_for_input_ = false;
    // After a clear, a delay of 40 ms keeps the picture up, while one of 100 ms shows the screen
    // anew. The flag drops either way, so a second short delay shows again.
    const bool hold = showing_before_clear_ && milliseconds < kLongestFrameMs;
    if (!hold) {
        show();
    }
    showing_before_clear_ = false;
}

void Presenter::show() {
    showing_before_clear_ = false;
    if (display_.visible()) {
        show_to_display(nullptr, waiting_for_input_);
    }
}

void Presenter::show_for_input(InputAsk ask) {
    showing_before_clear_ = false;
    waiting_for_input_ = true;
    if (display_.visible()) {
        display_.present_ask(ask);
    }
    if (reads_text()) {
        const std::string text = screen_text(drawn_, text_);
        if (display_.reads_text()) {
            display_.present_text(text);
        }
        capture_.save_numbered_text(text);
    }
    if (!display_.visible() && !capture_.wants_numbered()) {
        return;
    }
    if (!capture_.wants_numbered()) {
        show_to_display(nullptr, true);
        return;
    }
    // Composed once for both the display and the file.
    const Image image = composed();
    if (display_.visible()) {
        show_to_display(&image, true);
    }
    capture_.save_numbered(image);
}

void Presenter::show_to_display(const Image* image, bool cursor_shown) {
    if (const std::optional<CellPicture> picture = display_.cell_picture()) {
        finish_frame();
        CellGrid grid = compose_cells(DrawnScreen{frame_, text_, drawn_, borders_}, *picture);
        grid.cursor_shown = cursor_shown;
        display_.present_cells(grid);
        return;
    }
    display_.present(image != nullptr ? *image : composed());
}

void Presenter::finish_frame() {
    if (finish_frame_) {
        finish_frame_();
    }
}

Image Presenter::composed() {
    finish_frame();
    return compose(frame_, text_);
}

}  // namespace bookshop
