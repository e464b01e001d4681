// The screen's fit in a window: a whole factor where it reaches 90 % of the best fit, else the
// largest whole factor scaled smoothly to the best fit, centred.
#include "screen/display/screen_fit.h"

#include <gtest/gtest.h>

#include <vector>

namespace bookshop {
namespace {

TEST(ScreenFit, WholeWhereItFillsNinetyPercentElseSmoothFromTheLargestWholeFactor) {
    struct Case {
        int room_width, room_height;
        ScreenFit fit;
    };
    const std::vector<Case> cases = {
        {640, 480, {1, false, 0, 0, 640, 480}},       {700, 480, {1, false, 30, 0, 640, 480}},
        {1400, 1050, {2, false, 60, 45, 1280, 960}},   // 2 of 2.19
        {1920, 1080, {2, true, 240, 0, 1440, 1080}},   // 2 of 2.25: smooth
        {1600, 1200, {2, true, 0, 0, 1600, 1200}},     // 2 of 2.5: smooth
        {1366, 768, {1, true, 171, 0, 1024, 768}},     // 1 of 1.6
        {320, 240, {1, true, 0, 0, 320, 240}},         // smaller than the screen
        {2560, 1440, {3, false, 320, 0, 1920, 1440}},  // 3 of 3
    };
    for (const Case& row : cases) {
        const ScreenFit fit = fit_screen(row.room_width, row.room_height);
        SCOPED_TRACE(testing::Message() << row.room_width << "x" << row.room_height);
        EXPECT_EQ(fit.drawn_at, row.fit.drawn_at);
        EXPECT_EQ(fit.smooth, row.fit.smooth);
        EXPECT_EQ(fit.x, row.fit.x);
        EXPECT_EQ(fit.y, row.fit.y);
        EXPECT_EQ(fit.width, row.fit.width);
        EXPECT_EQ(fit.height, row.fit.height);
    }
}

}  // namespace
}  // namespace bookshop
