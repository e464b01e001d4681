// Shows the composed screen when someone looks, and saves the numbered screenshots.
#include "screen/display/presenter.h"

namespace bookshop {

void Presenter::show() {
    if (display_.visible()) {
        display_.present(compose(frame_, text_));
    }
}

void Presenter::show_for_input() {
    if (!display_.visible() && !capture_.wants_numbered()) {
        return;
    }
    const Image image = compose(frame_, text_);
    if (display_.visible()) {
        display_.present(image);
    }
    if (capture_.wants_numbered()) {
        capture_.save_numbered(image);
    }
}

}  // namespace bookshop
