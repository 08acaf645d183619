// The volume keys, which work on every screen: M turns the sound off and on, minus and
// equals (or the keypad's minus and plus) step the volume down and up. They are fixed keys,
// not among the six the options screen rebinds, and none of the game's own keys is taken
// by them. Each change is kept in "sound.opt" and shown for about a second as
// "Volume 7/10", "Sound off", or "Sound off - volume 6/10" for a step made while the sound
// is off, in the bottom right corner, drawn like the heads-up text.
//
// Where a volume key is also something else, the other meaning wins:
// - while a ship-control row of the options screen waits for its key, any key is the new
//   binding, these too;
// - while the game-over screen asks for a high-score name, none of them acts: the name
//   takes typed letters (an M types an M) and their presses are dropped;
// - in play, a key bound to a ship control is that control; on the other screens, where
//   the ship is not steered, it is the volume key again.
// A replay played back changes no volume: its keys are the recorded player's.
#pragma once

#include <string>

#include "platform/keyboard.h"  // the volume keys' codes: VK_M, VK_MINUS, VK_EQUALS, ...

// Frames the notice stays up: about a second.
constexpr int kVolumeNoticeFrames = 60;

// Takes this frame's presses of the volume keys (at the end of the frame, once the events
// are in), changes the volume, saves it and starts the notice. Presses of a volume key that
// means something else on this screen (above) are left for that screen.
void FollowVolumeKeys();

// Draws the notice while it lasts, at most once a frame: the heads-up text draws it in play
// (so that a screenshot shows it, as the player saw it), the frame's overlay on every other
// screen. The drawing state is left as it was found.
void DrawVolumeNotice();

// The overlay's step before each present: the notice where nothing drew it yet, and one
// frame less of it.
void EndVolumeNoticeFrame();

// What the notice says now ("Volume 7/10", "Sound off"), or "" when it is not shown.
std::string VolumeNoticeText();

// No notice, as at start-up.
void ResetVolumeKeys();
