// The end of every frame: present the canvas (paced) and clear it. The main loop and the
// options screen's own loop both end their frames here.
#pragma once

#include <functional>

// Shows the frame (when a display is open), then clears the canvas to black.
void PresentFrame();

// Tests run the frame loops in-process: the hook runs at every PresentFrame, before the
// canvas is cleared, so a test can look at the frame and script the next frame's keys.
void SetPresentHook(std::function<void()> hook);
