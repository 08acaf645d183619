// The 60-frames-per-second schedule. Kept apart from the window code so that it can be
// checked against a hand-moved clock without opening a display.
#include "platform/clock.h"
#include "platform/display.h"

namespace {

constexpr std::int64_t kMicrosecondsPerSecond = 1000000;
constexpr std::int64_t kFramesPerSecond = 60;

}  // namespace

std::int64_t TFramePacer::NextWait(std::int64_t nowUs) {
    if (!started_) {
        started_ = true;
        runStartUs_ = nowUs;
        framesInRun_ = 0;
        return 0;
    }
    // Counted from the run's start, not added up frame by frame, so that the fractions of
    // a microsecond are never lost: 16666 or 16667 µs a frame, 1000000 µs for 60.
    ++framesInRun_;
    const std::int64_t dueUs = runStartUs_ + framesInRun_ * kMicrosecondsPerSecond / kFramesPerSecond;
    lastLatenessUs_ = nowUs > dueUs ? nowUs - dueUs : 0;
    if (nowUs > dueUs) {
        // Late: show it now and count the next frame from here. Making up the lost time
        // would run several updates back to back and look like a jump; slowing down doesn't.
        runStartUs_ = nowUs;
        framesInRun_ = 0;
        return 0;
    }
    return dueUs - nowUs;
}

std::int64_t TFramePacer::TimeUntilDue(std::int64_t nowUs) const {
    TFramePacer ahead = *this;
    return ahead.NextWait(nowUs);
}

std::int64_t WaitForDueFrame(TFramePacer& pacer) {
    const std::int64_t nowUs = ElapsedMicroseconds();
    const std::int64_t dueUs = nowUs + pacer.NextWait(nowUs);
    WaitUntilMicroseconds(dueUs);
    return dueUs;
}

bool TFramePacer::TakeFrameIfDue(std::int64_t nowUs) {
    // Screen refreshes come at their own steady beat, a little before or after the frame
    // times: one up to this early takes the frame rather than leaving it to the next.
    constexpr std::int64_t kEarlyUs = 2000;
    constexpr std::int64_t kFrameUs = kMicrosecondsPerSecond / kFramesPerSecond;
    if (!started_) {
        started_ = true;
        runStartUs_ = nowUs;
        framesInRun_ = 0;
        return true;
    }
    const std::int64_t dueUs = runStartUs_ + (framesInRun_ + 1) * kMicrosecondsPerSecond / kFramesPerSecond;
    if (nowUs < dueUs - kEarlyUs) return false;
    ++framesInRun_;
    // A whole frame behind (a hidden tab, a stall): start again from now rather than run
    // the lost frames back to back.
    if (nowUs - dueUs >= kFrameUs) {
        runStartUs_ = nowUs;
        framesInRun_ = 0;
    }
    return true;
}
