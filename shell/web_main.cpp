// The browser's entry: start-up as on the desktop, then a game frame whenever the browser
// shows a picture and the frame pacer says one is due. Exit ends play and leaves the page
// saying so, with a "Play again".
#include <cstdio>

#include "platform/browser.h"
#include "platform/display.h"
#include "shell/game.h"
#include "state/game_values.h"

namespace {

// The screen mode the page shows: full screen chosen and saved on the options screen
// takes the browser's full screen at once (at the next key press), not at the next start
// as on the desktop, since a page starts anew only when reloaded.
int pageScreenMode = 0;

// Called at every screen refresh. The browser must not be held up: a refresh with no
// frame due does nothing, and a frame never waits (see TFramePacer::TakeFrameIfDue).
void BrowserStep() {
    if (!FrameDueNow()) return;
    Step();
    NoteFrameShown();
    if (screenMode != pageScreenMode) {
        pageScreenMode = screenMode;
        UsePageFullScreen(screenMode != 0);
    }
    if (!QuitChosen()) return;
    StopBrowserLoop();
    ShutDown();
    ShowEndOfPlayPage();
}

}  // namespace

int main() {
    if (!StartUp(TStartUpDisplay::Open)) {
        std::fprintf(stderr, "Vorrakai: cannot start in this browser: %s\n", DisplayFailureReason().c_str());
        return 1;
    }
    // (Start-up has asked for full screen already when game.opt says so.)
    pageScreenMode = screenMode;
    RunBrowserLoop(BrowserStep);
    return 0;
}
