// The browser's entry: start-up as on the desktop, then a game frame whenever the browser
// shows a picture and the frame pacer says one is due. Exit ends play and leaves the page
// saying so, with a "Play again".
#include <cstdio>

#include "platform/browser.h"
#include "platform/display.h"
#include "shell/game.h"

namespace {

// Called at every screen refresh. The browser must not be held up: a refresh with no
// frame due does nothing, and a frame never waits (see TFramePacer::TakeFrameIfDue).
void BrowserStep() {
    if (!FrameDueNow()) return;
    Step();
    NoteFrameShown();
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
    RunBrowserLoop(BrowserStep);
    return 0;
}
