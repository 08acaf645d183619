// The browser's entry: start-up as on the desktop, then a game frame whenever the browser
// shows a picture and the frame pacer says one is due. Exit ends play and leaves the page
// saying so, with a "Play again".
#include <cstdio>

#include "platform/browser.h"
#include "platform/display.h"
#include "platform/gamepad.h"
#include "platform/sound.h"
#include "records/high_scores.h"
#include "shell/game.h"
#include "state/game_values.h"

namespace {

// The game's own frame and how it ends, named in this one place.
void RunGameFrame() { RunFrame(); }
bool PlayerHasQuit() { return quitGame == 1; }
void ShutDownGame() {
    FlushPendingHighScores();
    ClosePads();
    CloseDisplay();
    ShutdownAudio();
}

// Called at every screen refresh. The browser must not be held up: a refresh with no
// frame due does nothing, and a frame never waits (see TFramePacer::TakeFrameIfDue).
void BrowserStep() {
    if (!FrameDueNow()) return;
    RunGameFrame();
    NoteFrameShown();
    if (!PlayerHasQuit()) return;
    StopBrowserLoop();
    ShutDownGame();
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
