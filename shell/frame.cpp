// The game's part of the end of a frame.
#include "shell/frame.h"

#include "platform/display.h"
#include "shell/flow.h"
#include "shell/pad_input.h"

namespace {
std::function<void()> presentHook;
}

void FollowInputAtFrameEnd() {
    SetFrameEndHook([] {
        FollowPadsAndFocus();
        RetryHighScoreSave();
        if (presentHook) presentHook();
    });
}

void SetPresentHook(std::function<void()> hook) {
    presentHook = std::move(hook);
    // A test may drive a screen's own loop without start-up: the hook must still run.
    FollowInputAtFrameEnd();
}
