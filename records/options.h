// The player's settings: the display setting and the six ship controls, their working copy
// for the options screen, and the file "game.opt". The keys' names are the keyboard's
// (KeyName in platform/keyboard.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/files.h"
#include "state/bindings.h"

// Key codes the options screen can scan for; a binding can take any of 0..237.
constexpr int kScanKeyCount = 238;

// A new one has all fourteen settings 0 and the file "game.opt". The defaults are not
// applied there: Load takes them when there is no file.
class TGameOptions {
public:
    // Current settings := the defaults (window, Left Control, Left Shift, the arrows).
    void SetDefaults();
    // Working copy := the defaults.
    void SetEditDefaults();
    // Working copy := current settings.
    void BeginEdit();
    // Current settings := working copy.
    void CommitEdit();
    // Writes the current settings to fileName (28 bytes); when that fails the old file stays
    // and the result says why.
    TWriteResult Save();
    // Reads the current settings from fileName; the defaults when it cannot be opened.
    void Load();
    // The lowest code 0..237 hit since it was last asked, or 238 when none was. Only the
    // codes up to the one returned are asked, so hits of higher codes stay pending.
    static int ScanKeyHit();

    // The current settings: the file holds screen, then the keys in TControl's order.
    std::int32_t screen = 0;  // 0 window, anything else full screen
    TBindings keys;

    // The working copy the options screen edits.
    std::int32_t editScreen = 0;
    TBindings editKeys;

    std::string fileName = "game.opt";
};

// The one settings object of the program.
extern TGameOptions options;

// Reads "game.opt" into options and copies its settings into the game-wide globals
// (screenMode and keys) that the rest of the game reads.
void LoadOptions();

// Back to the start of the program: options as a new TGameOptions (nothing loaded).
void ResetOptions();
