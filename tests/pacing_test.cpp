// The frame schedule, driven by a hand-moved clock in microseconds: 60 frames a second in
// steps of 16666 and 16667 µs, early frames wait, late ones go at once and restart the
// schedule.
#include "platform/clock.h"
#include "platform/display.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

class PacingTest : public ::testing::Test {
protected:
    void SetUp() override { UseManualClock(5000); }
    void TearDown() override { UseRealClock(); }

    // One frame as PresentFrame paces it: wait for the frame's due time (which moves the
    // manual clock). Returns how long that took.
    std::int64_t PaceFrame() {
        const std::int64_t before = ElapsedMicroseconds();
        const std::int64_t due = WaitForDueFrame(pacer_);
        EXPECT_EQ(ElapsedMicroseconds(), due) << "shown when due, or at once when late";
        return ElapsedMicroseconds() - before;
    }

    TFramePacer pacer_;
};

TEST_F(PacingTest, FirstFrameIsShownAtOnce) { EXPECT_EQ(PaceFrame(), 0); }

TEST_F(PacingTest, InstantFramesStepSixteenAndTwoThirdsMillisecondsAndSixtyTakeExactlyOneSecond) {
    PaceFrame();
    const std::int64_t start = ElapsedMicroseconds();
    std::vector<std::int64_t> steps;
    for (int frame = 0; frame < 60; ++frame) steps.push_back(PaceFrame());
    EXPECT_EQ(ElapsedMicroseconds() - start, 1000000);
    EXPECT_EQ(std::vector<std::int64_t>(steps.begin(), steps.begin() + 6),
              (std::vector<std::int64_t>{16666, 16667, 16667, 16666, 16667, 16667}));
}

TEST_F(PacingTest, LongRunDoesNotDrift) {
    PaceFrame();
    const std::int64_t start = ElapsedMicroseconds();
    for (int frame = 0; frame < 60 * 60; ++frame) PaceFrame();
    EXPECT_EQ(ElapsedMicroseconds() - start, 60 * 1000000);
}

TEST_F(PacingTest, EarlyFrameWaitsOnlyForWhatIsLeftToTheMicrosecond) {
    PaceFrame();
    AdvanceManualClock(10);  // the frame took 10 ms to draw
    EXPECT_EQ(PaceFrame(), 6666);
    AdvanceManualClockMicroseconds(16667 - 1);  // ready a microsecond before it is due
    EXPECT_EQ(PaceFrame(), 1);
    AdvanceManualClockMicroseconds(16667);  // ready exactly when due: no wait...
    EXPECT_EQ(PaceFrame(), 0);
    AdvanceManualClockMicroseconds(16666);
    EXPECT_EQ(PaceFrame(), 0);
    // ...and not late either, so the schedule runs on: a restart would give 16666.
    EXPECT_EQ(PaceFrame(), 16667);
}

TEST_F(PacingTest, LateFrameIsShownAtOnceAndTheScheduleRestartsFromThen) {
    const struct {
        const char* what;
        std::int64_t lateUs;
    } cases[] = {{"a long hitch", 100000}, {"a microsecond late", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pacer_.Reset();
        PaceFrame();
        PaceFrame();
        PaceFrame();  // three frames in: the next is due 16667 µs on
        AdvanceManualClockMicroseconds(16667 + c.lateUs);
        EXPECT_EQ(PaceFrame(), 0);
        // Lost time is not made up: the next frames follow the normal pattern from the
        // late one, as if the schedule had just begun.
        std::vector<std::int64_t> steps;
        for (int frame = 0; frame < 3; ++frame) steps.push_back(PaceFrame());
        EXPECT_EQ(steps, (std::vector<std::int64_t>{16666, 16667, 16667}));
    }
}

TEST_F(PacingTest, ResetStartsTheScheduleAfresh) {
    PaceFrame();
    PaceFrame();
    AdvanceManualClock(3);
    pacer_.Reset();
    EXPECT_EQ(PaceFrame(), 0);
    EXPECT_EQ(PaceFrame(), 16666);
}

// A loop that is called back (the browser's) asks whether a frame is due without waiting:
// the answer is what the wait would be, and asking moves nothing.
TEST_F(PacingTest, TimeUntilDueAnswersWithoutMovingTheSchedule) {
    EXPECT_EQ(pacer_.TimeUntilDue(ElapsedMicroseconds()), 0);  // the first frame: at once
    PaceFrame();
    AdvanceManualClock(10);
    for (int asked = 0; asked < 3; ++asked) EXPECT_EQ(pacer_.TimeUntilDue(ElapsedMicroseconds()), 6666);
    AdvanceManualClockMicroseconds(6666);
    EXPECT_EQ(pacer_.TimeUntilDue(ElapsedMicroseconds()), 0);
    EXPECT_EQ(PaceFrame(), 0);
    EXPECT_EQ(pacer_.TimeUntilDue(ElapsedMicroseconds()), 16667);
    AdvanceManualClock(50);  // late
    EXPECT_EQ(pacer_.TimeUntilDue(ElapsedMicroseconds()), 0);
    EXPECT_EQ(PaceFrame(), 0);
    EXPECT_EQ(pacer_.TimeUntilDue(ElapsedMicroseconds()), 16666) << "counted from the late frame";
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
            // The refresh times as the browser gives them, in whole microseconds as the
            // clock reads them.
            const auto nowUs = static_cast<std::int64_t>(5000000.0 + refresh * 1000000.0 / test.refreshesPerSecond);
            if (pacer.TakeFrameIfDue(nowUs)) {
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
    std::int64_t nowUs = 1000000;
    for (int refresh = 0; refresh < 60; ++refresh, nowUs += 16667) pacer.TakeFrameIfDue(nowUs);
    nowUs += 5000000;
    EXPECT_TRUE(pacer.TakeFrameIfDue(nowUs));
    EXPECT_FALSE(pacer.TakeFrameIfDue(nowUs + 1000));
    EXPECT_FALSE(pacer.TakeFrameIfDue(nowUs + 8000));
    EXPECT_TRUE(pacer.TakeFrameIfDue(nowUs + 16667));
}
