// The frame schedule, driven by a hand-moved clock: 60 frames a second in 16/17 ms steps,
// early frames wait, late ones go at once and restart the schedule.
#include "platform/clock.h"
#include "platform/display.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class PacingTest : public ::testing::Test {
protected:
    void SetUp() override { UseManualClock(5000); }
    void TearDown() override { UseRealClock(); }

    // One frame as PresentFrame paces it: ask how long to wait, then sleep that long (which moves
    // the manual clock). Returns the wait.
    int PaceFrame() {
        const int wait = pacer_.NextWait(ElapsedMilliseconds());
        SleepMilliseconds(wait);
        return wait;
    }

    TFramePacer pacer_;
};

TEST_F(PacingTest, FirstFrameIsShownAtOnce) { EXPECT_EQ(PaceFrame(), 0); }

TEST_F(PacingTest, InstantFramesStepSixteenSeventeenSeventeenAndSixtyTakeOneSecond) {
    PaceFrame();
    const int start = ElapsedMilliseconds();
    std::vector<int> steps;
    for (int frame = 0; frame < 60; ++frame) steps.push_back(PaceFrame());
    EXPECT_EQ(ElapsedMilliseconds() - start, 1000);
    EXPECT_EQ(std::vector<int>(steps.begin(), steps.begin() + 6), (std::vector<int>{16, 17, 17, 16, 17, 17}));
}

TEST_F(PacingTest, LongRunDoesNotDrift) {
    PaceFrame();
    const int start = ElapsedMilliseconds();
    for (int frame = 0; frame < 60 * 60; ++frame) PaceFrame();
    EXPECT_EQ(ElapsedMilliseconds() - start, 60 * 1000);
}

TEST_F(PacingTest, EarlyFrameWaitsOnlyForWhatIsLeft) {
    PaceFrame();
    AdvanceManualClock(10);  // the frame took 10 ms to draw
    EXPECT_EQ(PaceFrame(), 6);
    AdvanceManualClock(17);  // ready exactly when due: no wait...
    EXPECT_EQ(PaceFrame(), 0);
    // ...and not late either, so the schedule (and its carry) runs on: a restart would give 16.
    EXPECT_EQ(PaceFrame(), 17);
}

TEST_F(PacingTest, LateFrameIsShownAtOnceAndTheScheduleRestartsFromThen) {
    PaceFrame();
    PaceFrame();              // carry now 40
    AdvanceManualClock(100);  // a long hitch
    EXPECT_EQ(PaceFrame(), 0);
    // Lost time is not made up: the next frames follow the normal pattern from the late one,
    // as if the schedule had just begun (carry back to zero).
    std::vector<int> steps;
    for (int frame = 0; frame < 3; ++frame) steps.push_back(PaceFrame());
    EXPECT_EQ(steps, (std::vector<int>{16, 17, 17}));
}

TEST_F(PacingTest, ResetStartsTheScheduleAfresh) {
    PaceFrame();
    PaceFrame();
    AdvanceManualClock(3);
    pacer_.Reset();
    EXPECT_EQ(PaceFrame(), 0);
    EXPECT_EQ(PaceFrame(), 16);
}

}  // namespace
