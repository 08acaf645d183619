// The 60-frames-per-second schedule. Kept apart from the window code so that it can be
// checked against a hand-moved clock without opening a display.
#include "platform/display.h"

namespace {

// 1000 ms over 60 frames is 16 2/3 ms: 16 whole milliseconds a frame, and the two thirds
// gathered in a carry counted in sixtieths of a millisecond (40 a frame, 60 make 1 ms).
constexpr int kFrameMilliseconds = 16;
constexpr int kCarryPerFrame = 40;
constexpr int kCarryPerMillisec = 60;

}  // namespace

int TFramePacer::NextWait(int now) {
    if (!started_) {
        started_ = true;
        due_ = now;
        carry_ = 0;
        return 0;
    }
    due_ += kFrameMilliseconds;
    carry_ += kCarryPerFrame;
    if (carry_ >= kCarryPerMillisec) {
        carry_ -= kCarryPerMillisec;
        due_ += 1;
    }
    if (now > due_) {
        // Late: show it now and count the next frame from here. Making up the lost time
        // would run several updates back to back and look like a jump; slowing down doesn't.
        due_ = now;
        carry_ = 0;
        return 0;
    }
    return due_ - now;
}

bool TFramePacer::TakeFrameIfDue(int now) {
    // Screen refreshes come at their own steady beat, a little before or after the frame
    // times: one up to this early takes the frame rather than leaving it to the next.
    constexpr int kEarlyMilliseconds = 2;
    if (!started_) {
        started_ = true;
        due_ = now;
        carry_ = 0;
        return true;
    }
    int nextDue = due_ + kFrameMilliseconds;
    int nextCarry = carry_ + kCarryPerFrame;
    if (nextCarry >= kCarryPerMillisec) {
        nextCarry -= kCarryPerMillisec;
        nextDue += 1;
    }
    if (now < nextDue - kEarlyMilliseconds) return false;
    due_ = nextDue;
    carry_ = nextCarry;
    // A whole frame behind (a hidden tab, a stall): start again from now rather than run
    // the lost frames back to back.
    if (now - due_ >= kFrameMilliseconds) {
        due_ = now;
        carry_ = 0;
    }
    return true;
}
