// The whole-game reset calls each part's own reset; none of them repeats another's start
// values.
#include "shell/reset.h"

#include "platform/keyboard.h"
#include "playfield/asteroid.h"
#include "playfield/missile.h"
#include "playfield/ship.h"
#include "playfield/spark.h"
#include "playfield/ufo.h"
#include "records/high_scores.h"
#include "records/online.h"
#include "records/options.h"
#include "records/options_screen.h"
#include "records/sound_settings.h"
#include "shell/flow.h"
#include "shell/pad_input.h"
#include "shell/replay.h"
#include "shell/screen_handover.h"
#include "shell/ship_lost_screen.h"
#include "shell/volume_keys.h"
#include "state/game_values.h"

// Runs every reset in turn, unconditionally, so a part that keeps values between frames returns to
// its start only if its own reset is called here.
void ResetGameGlobals() {
    ResetGameValues();
    ResetOptions();
    ResetHighScores();
    ResetOptionsScreen();
    ResetAsteroids();
    ResetMissiles();
    ResetShip();
    ResetUfos();
    ResetSparks();
    FlushKeys();
    ResetPadInput();
    ResetReplays();
    // Only names the title as the keys' holder; unlike HandOverKeysTo, it forgets no pending
    // press.
    ResetScreenHandOver();
    // Zeroes the cursor alone; game.playerName is not touched by this call.
    ResetNameEntry();
    ResetHighScoreSave();
    ResetSoundSettings();
    // Ends the notice; volume and mute stay in soundSettings.
    ResetVolumeKeys();
    ResetOnline();
}
