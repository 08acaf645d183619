// The game's part of the end of a frame.
#include "shell/frame.h"

#include "platform/display.h"
#include "records/online.h"
#include "shell/flow.h"
#include "shell/pad_input.h"
#include "shell/replay.h"
#include "shell/volume_keys.h"
#include "state/game_values.h"

namespace {
std::function<void()> presentHook;
}

void FollowInputAtFrameEnd() {
    SetFrameOverlayHook(EndVolumeNoticeFrame);
    SetFrameEndHook([] {
        // The volume keys first: they take only their own presses, and do so on every
        // screen, also in the frame a screen hands its keys over to the next.
        if (ReplayPlaying()) {
            // The keys pressed now are the watcher's, not the recorded player's.
            FollowReplayWatcher();
        } else {
            FollowVolumeKeys();
            FollowPadsAndFocus();
            FollowTitleIdle();
        }
        RetryHighScoreSave();
        // The score server's answers taken, and the next request handed over (never waited on).
        FollowOnline(game.state == STATE_TITLE && !ReplayPlaying());
        if (presentHook) presentHook();
    });
}

void SetPresentHook(std::function<void()> hook) {
    presentHook = std::move(hook);
    // A test may step a screen without start-up: the hook must still run.
    FollowInputAtFrameEnd();
}
