// The ship-lost screen over the still-moving field: "Press Space to Continue" while ships
// are left; at game over "Press ENTER to Retry", and for a new high score the name entry.
// Each ship-lost frame takes the typed letters first, then draws, so the name shown is the
// one just typed. What SPACE and ENTER lead to is the flow's (shell/flow.cpp).
#pragma once

#include <cstddef>

// A name stops growing at this many characters.
constexpr std::size_t kNameLengthLimit = 21;

// At game over with a high score: the name entry. Otherwise nothing.
void UpdateShipLostScreen();
void DrawShipLostScreen();

// One frame of typing into playerName: letters, digits and SPACE add to it, BACKSPACE
// takes the last character off.
void UpdateNameEntry();
