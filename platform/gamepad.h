// Gamepads through SDL's game-controller layer, which knows the button layout of hundreds
// of pads: every pad plugged in before or during play is opened, and what all of them do
// together is read as one pad (buttons pressed on any, the strongest stick).
#pragma once

#include <array>

// clang-format off
enum class TPadButton {
    A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
    DpadUp, DpadDown, DpadLeft, DpadRight,
    Count
};
// clang-format on
enum class TPadAxis { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

constexpr int kPadButtonCount = static_cast<int>(TPadButton::Count);
// Presses of each button since they were last taken, indexed by TPadButton.
using TPadHits = std::array<int, kPadButtonCount>;

// Starts the game-controller layer and opens the pads already plugged in; later ones are
// opened as they arrive (through the display's event pump). False when SDL has no pad
// support here; the game then simply has no pads.
bool OpenPads();
void ClosePads();
int OpenPadCount();

// Takes every button's presses since the last call (all of them at once, so that a press
// no screen asks for cannot wait and act on a later one).
TPadHits TakePadHits();
// Whether the button is held on any pad now.
bool PadButtonDown(TPadButton button);
// A stick axis in −1..1 (right and down positive), 0 inside the dead zone; a trigger in
// 0..1. With several pads, the one pushed furthest.
float PadAxis(TPadAxis axis);

// True once after a pad was pulled out; asking clears it.
bool TakePadRemoved();

// Forgets every pending press and the removal flag.
void FlushPads();
