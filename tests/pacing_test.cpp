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

// The browser's way: it calls at every screen refresh and the pacer only says whether a
// frame is due. Whatever the screen's rate, ten seconds give 600 frames, never two at one
// refresh, and no refresh is skipped when the screen runs at 60.
TEST(BrowserPacingTest, SixtyFramesASecondAtCommonRefreshRates) {
    struct TCase {
        double refreshesPerSecond;
        int framesInTenSeconds;
    };
    const TCase cases[] = {{60.0, 600}, {59.94, 599}, {75.0, 600}, {120.0, 600}, {144.0, 600}, {240.0, 600}};
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.refreshesPerSecond);
        TFramePacer pacer;
        int frames = 0;
        int refreshesWithoutFrame = 0;
        const int refreshes = static_cast<int>(10.0 * test.refreshesPerSecond);
        for (int refresh = 0; refresh < refreshes; ++refresh) {
            // The refresh times as the browser gives them, in whole milliseconds as the clock
            // reads them.
            const int now = 5000 + static_cast<int>(refresh * 1000.0 / test.refreshesPerSecond);
            if (pacer.TakeFrameIfDue(now)) {
                ++frames;
            } else {
                ++refreshesWithoutFrame;
            }
        }
        EXPECT_NEAR(frames, test.framesInTenSeconds, 1);
        if (test.refreshesPerSecond <= 60.0) {
            EXPECT_EQ(refreshesWithoutFrame, 0);
        }
    }
}

// A tab left hidden gets no refreshes for a while; back, it goes on from then, one frame
// per refresh, rather than running the missed frames back to back.
TEST(BrowserPacingTest, AfterALongGapTheScheduleStartsAgain) {
    TFramePacer pacer;
    int now = 1000;
    for (int refresh = 0; refresh < 60; ++refresh, now += 16) pacer.TakeFrameIfDue(now);
    now += 5000;
    EXPECT_TRUE(pacer.TakeFrameIfDue(now));
    EXPECT_FALSE(pacer.TakeFrameIfDue(now + 1));
    EXPECT_FALSE(pacer.TakeFrameIfDue(now + 8));
    EXPECT_TRUE(pacer.TakeFrameIfDue(now + 17));
}
