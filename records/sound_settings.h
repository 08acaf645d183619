// The player's sound settings: the volume, in ten steps, and whether the sound is off, with
// their file "sound.opt", kept beside "game.opt" (which holds only what it always held).
#pragma once

#include <string>

#include "platform/files.h"

// The volume runs from 0 to this many steps; the full volume plays every sound as made.
constexpr int kVolumeSteps = 10;

class TSoundSettings {
public:
    // Full volume, sound on: a first run, or a file that is missing or damaged.
    void SetDefaults();
    // Reads fileName: two text lines, "volume N" (N 0..10) and "sound on" or "sound off".
    // Anything else, or no file, gives the defaults.
    void Load();
    // Writes the two lines to fileName; when that fails the old file stays and the result
    // says why.
    TWriteResult Save() const;
    // What the mixer plays at: 0 when muted, otherwise volume / kVolumeSteps.
    float Loudness() const;

    int volume = kVolumeSteps;  // 0..kVolumeSteps
    bool muted = false;
    std::string fileName = "sound.opt";
};

// The one sound-settings object of the program.
extern TSoundSettings soundSettings;

// Reads "sound.opt" into soundSettings and sets the mixer's volume from it.
void LoadSoundSettings();

// Sets the mixer's volume from soundSettings and writes "sound.opt". A failed write is said
// on stderr, once until a write succeeds again: a player pressing the volume keys in a
// folder that takes no writes gets one line, not one per press.
void SaveSoundSettings();

// Back to the start of the program: full volume, sound on, nothing said yet.
void ResetSoundSettings();
