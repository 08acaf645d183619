// The end of a frame, shared by the main loop and the options screen.
#include "shell/frame.h"

#include "platform/canvas.h"
#include "platform/display.h"

namespace {
std::function<void()> presentHook;
}

void PresentFrame() {
    Flip();
    if (presentHook) presentHook();
    Cls();
}

void SetPresentHook(std::function<void()> hook) { presentHook = std::move(hook); }
