// An animation's pace across delays: drawing time is taken out of the next delay.
#include "screen/display/delay_pace.h"

#include <gtest/gtest.h>

namespace bookshop {
namespace {

TEST(DelayPace, DrawingBetweenDelaysCountsTowardTheNext) {
    DelayPace pace;
    EXPECT_DOUBLE_EQ(pace.deadline(1000, 20), 1020);
    // 5 ms of drawing after the first delay ended: the second still ends 20 ms after it.
    EXPECT_DOUBLE_EQ(pace.deadline(1025, 20), 1040);
    // Running late by less than the longest catch-up: the lost time is made up.
    EXPECT_DOUBLE_EQ(pace.deadline(1090, 10), 1050);
    // A negative delay is no delay, and keeps the pace.
    EXPECT_DOUBLE_EQ(pace.deadline(1050, -5), 1050);
}

TEST(DelayPace, RestartsAfterALongGapOrAKeyWait) {
    DelayPace pace;
    EXPECT_DOUBLE_EQ(pace.deadline(0, 10), 10);
    // 100 ms or more behind (slow drawing): the pace restarts from now.
    EXPECT_DOUBLE_EQ(pace.deadline(110, 10), 120);
    pace.restart();  // a key was waited for
    EXPECT_DOUBLE_EQ(pace.deadline(125, 10), 135);
}

}  // namespace
}  // namespace bookshop
