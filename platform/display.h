// The display: an SDL window (or full screen) showing the canvas, frame pacing, and the
// system event pump (keys, focus). The close button and Alt+F4 do not end the game;
// Ctrl+C and SIGTERM still do, since SDL is told to leave signals alone.
#pragma once

#include <string>

// Frame pacing at 60 frames per second: each frame is due 16 ms after the last, plus 1 ms
// whenever a carry of 40 per frame reaches 60, so that 60 frames take 1000 ms. A frame
// ready early waits; a late one is shown at once and the schedule restarts from then.
class TFramePacer {
public:
    // How long to wait, given the clock now, before showing the frame; moves the schedule.
    int NextWait(int now);
    void Reset() { started_ = false; carry_ = 0; }

private:
    bool started_ = false;
    int due_ = 0;
    int carry_ = 0;
};

// Title of the window to be opened (set before OpenDisplay).
void SetWindowTitle(const std::string& title);

// Opens the display with a canvas of width × height: a window that cannot be resized, or
// full screen (a real mode of that size at 32 bits where the system has one, otherwise the
// desktop's size with the picture scaled evenly and letterboxed). Resets the drawing state.
// False when no display can be opened, which includes SDL falling back on its own to a
// driver that shows nothing (off-screen, dummy); such a driver named in SDL_VIDEODRIVER is
// taken as meant.
bool OpenDisplay(int width, int height, bool fullScreen);
void CloseDisplay();
bool DisplayIsOpen();

// Shows the canvas, paced, then handles the pending system events.
void Flip();

// Handles pending system events (keys, focus changes; close requests are ignored).
void PollSystem();
