// Shows the composed screen when someone looks, and saves the numbered screenshots.
#include "screen/picture/presenter.h"

#include <string>

#include "screen/picture/compose.h"
#include "screen/picture/image.h"
#include "screen/picture/screen_text.h"
#include "screen/surface/presentation.h"

namespace bookshop {

void Presenter::show_before_clear() {
    if (display_.visible()) {
        display_.present(composed());
        showing_before_clear_ = true;
    }
}

void Presenter::show_for_delay(int milliseconds) {
    const bool hold = showing_before_clear_ && milliseconds < kLongestFrameMs;
    if (!hold) {
        show();
    }
    showing_before_clear_ = false;
}

void Presenter::show() {
    showing_before_clear_ = false;
    if (display_.visible()) {
        display_.present(composed());
    }
}

void Presenter::show_for_input(InputAsk ask) {
    showing_before_clear_ = false;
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
    const Image image = composed();
    if (display_.visible()) {
        display_.present(image);
    }
    if (capture_.wants_numbered()) {
        capture_.save_numbered(image);
    }
}

Image Presenter::composed() {
    if (finish_frame_) {
        finish_frame_();
    }
    return compose(frame_, text_);
}

}  // namespace bookshop
