// The display: an SDL window (or full screen) showing the canvas, frame pacing, and the
// system event pump (keys, focus, pads). The close button and Alt+F4 do not end the game;
// Ctrl+C and SIGTERM still do, since SDL is told to leave signals alone.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Frame pacing at 60 frames per second, on the microsecond clock: frame n of a run of the
// schedule is due n × 1000000 / 60 µs after its first (rounded down), so that 60 frames
// take exactly 1000 ms. A frame ready early waits; a late one is shown at once and the
// schedule restarts from then.
class TFramePacer {
public:
    // How long to wait, given the clock now (µs), before showing the next frame; moves the
    // schedule on to that frame.
    std::int64_t NextWait(std::int64_t nowUs);
    // What NextWait would answer now, without moving the schedule: a frame is due when it
    // is 0. For a loop that is called back rather than waiting (the browser's).
    std::int64_t TimeUntilDue(std::int64_t nowUs) const;
    // For a loop that cannot wait (the browser calls it at every screen refresh): whether a
    // frame is due at `nowUs`, or at most a moment ahead, and if so moves the schedule on.
    // A frame late by less than a whole frame keeps the schedule, so that screens
    // refreshing at 75, 120 or 144 times a second still get 60 frames in each second.
    bool TakeFrameIfDue(std::int64_t nowUs);
    void Reset() { started_ = false; }
    // How late the frame NextWait last scheduled was (µs; 0 when it was not late).
    std::int64_t LastLateness() const { return lastLatenessUs_; }

private:
    std::int64_t lastLatenessUs_ = 0;
    bool started_ = false;
    std::int64_t runStartUs_ = 0;   // when the schedule last (re)started
    std::int64_t framesInRun_ = 0;  // frames due since then
};

// Waits until the pacer's next frame is due (on the clock in use: see
// WaitUntilMicroseconds) and moves the schedule on; returns the due time (µs). What
// PresentFrame does before it shows the canvas.
std::int64_t WaitForDueFrame(TFramePacer& pacer);

// Title of the window to be opened (set before OpenDisplay).
void SetWindowTitle(const std::string& title);

// Opens the display with a canvas of width × height: a window the player can resize and
// maximise (never smaller than the canvas, nor larger than 8 canvases each way or the
// largest screen, whichever is larger; on a high-density screen it opens at the
// largest whole multiple of the canvas that fits), or full screen (a real mode of that size
// at 32 bits where the system has one, otherwise the whole desktop). The window covers the
// screen by itself in full screen, so it also does where no window manager would make it.
// Resets the drawing state. False when no display can be opened, which includes SDL
// falling back on its own to a driver that shows nothing (off-screen, dummy); such a
// driver named in SDL_VIDEODRIVER is taken as meant.
bool OpenDisplay(int width, int height, bool fullScreen);
// Why the last OpenDisplay failed, in SDL's words where SDL gave any; empty after success.
const std::string& DisplayFailureReason();
void CloseDisplay();
bool DisplayIsOpen();

// Where a canvas of canvasWidth × canvasHeight lands in an output of outputWidth ×
// outputHeight: scaled by the same factor both ways, as large as fits, centred; the rest
// of the output is black. At the canvas's own size it is the whole output, copied 1:1.
struct TPictureRect {
    int x = 0, y = 0, width = 0, height = 0;
};
TPictureRect FitPicture(int outputWidth, int outputHeight, int canvasWidth, int canvasHeight);

// The whole multiple of the canvas the window opens at: 1 on an ordinary screen; on one of
// high density (dots per inch well above the usual 96) the largest that fits the desktop
// area left free by panels, so that the game is not postage-stamp sized.
int WindowScaleFor(float dotsPerInch, int usableWidth, int usableHeight, int canvasWidth, int canvasHeight);

// Resizes the window's drawing area (not in full screen), as the player dragging its edge
// would; the picture follows at the next PresentFrame.
void SetDisplayWindowSize(int width, int height);

// The size in pixels of what the window shows now; 0 × 0 without a display.
void DisplayOutputSize(int& width, int& height);

// The picture the window shows now, as 0xAARRGGBB pixels row after row, and its size.
// False without a display or when the system cannot read it back.
bool ReadDisplayPixels(std::vector<std::uint32_t>& pixels, int& width, int& height);

// True once after the window has lost the keyboard focus (another window, a notification);
// asking clears it.
bool TakeFocusLost();

// Shows the canvas, paced, then handles the pending system events.
void PresentFrame();

// The browser build's pacing: whether the next frame is due now, without waiting (see
// TFramePacer::TakeFrameIfDue); the frame then presents at once.
bool FrameDueNow();

// The step that ends every frame, wherever its loop runs: run the overlay hook, present,
// run the frame-end hook, clear the canvas for the next frame.
void EndFrame();
// What runs at every EndFrame just before the present (nothing by default): the program
// draws there what belongs over every screen's picture, whichever loop drew it.
void SetFrameOverlayHook(std::function<void()> hook);
// What runs at every EndFrame between the present and the clear (nothing by default): the
// program follows its input devices there, and a test can look at the finished frame.
void SetFrameEndHook(std::function<void()> hook);

// Handles pending system events (keys, focus changes, pads; close requests are ignored).
void PollSystem();
