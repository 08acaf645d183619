// Start-up in its fixed order, and the frame loop: one Step per frame (the handler chosen by
// the state at the start of the frame, then present and clear) until the game is quit.
#include "shell/game.h"

#include <cstdio>

#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/gamepad.h"
#include "platform/quit_signals.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/sound.h"
#include "playfield/play_field.h"
#include "records/high_scores.h"
#include "records/online.h"
#include "records/options.h"
#include "records/replay_store.h"
#include "records/screenshot.h"
#include "records/sound_settings.h"
#include "shell/flow.h"
#include "shell/frame.h"
#include "shell/replay.h"
#include "shell/reset.h"
#include "state/assets.h"
#include "state/game_values.h"

namespace {
constexpr int kDisplayRetryPause = 500;  // ms
}

bool StartUp(TStartUpDisplay display) {
    ResetGameGlobals();
    RegisterEmbeddedResources();
    if (display != TStartUpDisplay::None) {
        InitAudio();
        // Without pad support the game is played on the keyboard alone, as ever.
        OpenPads();
    }

    // Every picture, sound and font, each decoded once. The display need not exist yet:
    // each picture carries its own flags (the spark none, its own alpha gives its shape).
    LoadAssets();

    SetWindowTitle("Vorrakai");

    LoadOptions();
    LoadSoundSettings();
    if (display == TStartUpDisplay::Open) {
        // A busy display server sometimes fails a first connection that a second one, a
        // moment later, gets.
        if (!OpenDisplay(screenWidth, screenHeight, screenMode != 0)) {
            SleepMilliseconds(kDisplayRetryPause);
            if (!OpenDisplay(screenWidth, screenHeight, screenMode != 0)) return false;
        }
    } else {
        CreateCanvas(screenWidth, screenHeight);
        ResetDrawState();
    }

    // The stars come from the generator's fixed starting state, so they are the same on
    // every run; everything random after the seed differs from run to run.
    playField.starField.Populate(64);
    SeedRandom(WallClockSeed());

    LoadHighScores();
    // Saves killed part way under names that no later save looks for leave their temporary
    // files behind: cleared now (not when a replay is only being checked: that writes nothing).
    if (display != TStartUpDisplay::None) {
        RemoveLeftoverScreenshotTemporaries();
        RemoveLeftoverReplayTemporaries();
        // The world's table, when the player has turned it on (a replay only being checked
        // never goes near the network).
        StartOnline();
    }
    SpawnTitleAsteroids();
    FollowInputAtFrameEnd();
    return true;
}

void Step() {
    BeforeFrame();
    switch (game.state) {
        case STATE_TITLE: TitleFrame(); break;
        case STATE_SHIP_LOST: ShipLostFrame(); break;
        case STATE_PLAYING: PlayingFrame(); break;
        case STATE_PAUSED: PausedFrame(); break;
        case STATE_GAME_MENU: GameMenuFrame(); break;
        case STATE_OPTIONS: OptionsFrame(); break;
        default: break;
    }
    AfterFrame();
    EndFrame();
}

bool QuitChosen() { return game.quit; }

void ShutDown() {
    // A high score that found its table locked gets its last chance; a game being sent to
    // the score server is given up and stays queued for the next start.
    FlushPendingHighScores();
    StopOnline();
    ClosePads();
    CloseDisplay();
    ShutdownAudio();
}

int RunGame() {
    if (!StartUp(TStartUpDisplay::Open)) {
        std::fprintf(stderr, "Vorrakai: cannot open an %dx%d display: %s\n", screenWidth, screenHeight,
                     DisplayFailureReason().c_str());
        return 1;
    }
    // Ctrl+C or SIGTERM end the loop after the frame in hand, so that the way out below
    // saves what waits to be saved; then the signal ends the program as it would have.
    CatchQuitSignals();
    while (!QuitChosen() && !QuitSignalled()) Step();
    ShutDown();
    if (QuitSignalled()) EndByQuitSignal();
    return 0;
}
