// The end of a frame, shared by the main loop and the options screen: present, follow the
// pads and the focus, clear.
#include "shell/frame.h"

#include "platform/canvas.h"
#include "platform/display.h"
#include "shell/pad_input.h"

namespace {
std::function<void()> presentHook;
}

void PresentFrame() {
    Flip();
    FollowPadsAndFocus();
    if (presentHook) presentHook();
    Cls();
}

void SetPresentHook(std::function<void()> hook) { presentHook = std::move(hook); }
