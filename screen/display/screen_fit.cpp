// The screen's fit in a window's room.
#include "screen/display/screen_fit.h"

#include <algorithm>
#include <cmath>

#include "screen/surface/frame.h"

namespace bookshop {

// Takes the smaller of the width and height ratios as the best fit, which keeps the screen's
// shape, and centres the result.
ScreenFit fit_screen(int room_width, int room_height) {
    const double best = std::min(static_cast<double>(room_width) / kScreenWidth,
                                 static_cast<double>(room_height) / kScreenHeight);
    const int whole = static_cast<int>(std::floor(best));
    ScreenFit fit;
    // A 1000 x 700 room has a best fit of about 1.46; 1 is less than 90 % of that, so the screen
    // is drawn at 1 and smoothed to 933 x 700.
    if (whole >= 1 && whole >= 0.9 * best) {
        fit.drawn_at = whole;
        fit.width = kScreenWidth * whole;
        fit.height = kScreenHeight * whole;
    } else {
        fit.drawn_at = std::max(1, whole);
        fit.smooth = true;
        fit.width = std::max(1, static_cast<int>(std::lround(kScreenWidth * best)));
        fit.height = std::max(1, static_cast<int>(std::lround(kScreenHeight * best)));
    }
    fit.x = (room_width - fit.width) / 2;
    fit.y = (room_height - fit.height) / 2;
    return fit;
}

}  // namespace bookshop
