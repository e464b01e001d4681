// How the 640 x 480 screen fills a window's room, as the browser page fills its own: a whole
// factor with sharp pixels where that reaches 90 % of the best fit; otherwise the largest
// whole factor (at least 1) with sharp pixels, then scaled smoothly to the best fit, so that
// every stroke keeps one width.
#pragma once

namespace bookshop {

struct ScreenFit {
    int drawn_at = 1;     // the whole factor the screen is drawn at, with sharp pixels
    bool smooth = false;  // then scaled smoothly to width x height
    int x = 0;            // where it is shown, centred in the room
    int y = 0;
    int width = 0;
    int height = 0;
};

ScreenFit fit_screen(int room_width, int room_height);

}  // namespace bookshop
