// The player's settings: the display setting and the six ship controls, their working copy
// for the options screen, the display names of the key codes, and the file "game.opt".
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/files.h"

// Key codes the options screen can scan for; a binding can take any of 0..237.
constexpr int kScanKeyCount = 238;
// Key codes that have an entry in the name table: 0..250.
constexpr int kKeyNameCount = 251;

class TGameOptions {
public:
    // All fourteen settings 0, the key names filled, the file "game.opt". The defaults are
    // not applied here: Load takes them when there is no file.
    TGameOptions();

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

    // The current settings, in the order of the file.
    std::int32_t screen = 0;  // 0 window, anything else full screen
    std::int32_t fire = 0;
    std::int32_t shield = 0;
    std::int32_t thrust = 0;
    std::int32_t reverseThrust = 0;
    std::int32_t rotateLeft = 0;
    std::int32_t rotateRight = 0;

    // Display name of each key code 0..250; empty where a code has no name.
    std::array<std::string, kKeyNameCount> keyNames;

    // The working copy the options screen edits, same order.
    std::int32_t editScreen = 0;
    std::int32_t editFire = 0;
    std::int32_t editShield = 0;
    std::int32_t editThrust = 0;
    std::int32_t editReverseThrust = 0;
    std::int32_t editRotateLeft = 0;
    std::int32_t editRotateRight = 0;

    std::string fileName = "game.opt";

    // The name of any code: "" for codes without a name, including codes outside 0..250
    // that only a damaged "game.opt" can hold.
    const std::string& KeyName(int code) const;
};

// The one settings object of the program.
extern TGameOptions options;

// Reads "game.opt" into options and copies its settings into the game-wide globals
// (screenMode and the six key codes) that the rest of the game reads.
void LoadOptions();

// Back to the start of the program: options as a new TGameOptions (nothing loaded).
void ResetOptions();
