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
