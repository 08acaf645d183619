// What the game does at the end of every frame, between the present and the clear (the
// platform's EndFrame runs it, at the end of every Step):
// follow the volume keys, the pads and the window's focus, try again a high-score save that
// found the table locked, then the test hook. Before the present, the volume notice is
// drawn over the frame.
#pragma once

#include <functional>

// Installs the step above as the platform's frame-end hook; start-up does this once.
void FollowInputAtFrameEnd();

// Tests run the frame loops in-process: the hook runs at the end of every frame, before
// the canvas is cleared, so a test can look at the frame and script the next frame's keys.
void SetPresentHook(std::function<void()> hook);
