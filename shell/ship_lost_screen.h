// The ship-lost screen over the still-moving field: "Press Space to Continue" while ships
// are left; at game over "Press ENTER to Retry", and for a new high score the name entry.
// Each ship-lost frame takes the typed letters first, then draws, so the name shown is the
// one just typed. What SPACE and ENTER lead to is the flow's (shell/flow.cpp). While a pad
// is the device last used, the prompts name its A button instead, and the name is picked
// letter by letter under a cursor.
#pragma once

#include <cstddef>

// A name stops growing at this many characters.
constexpr std::size_t kNameLengthLimit = 21;

// The prompt at the foot of the screen: how to continue, or to leave the game over, in the
// words of the device last used.
const char* ShipLostPrompt();

// At game over with a high score: the name entry. Otherwise nothing.
void UpdateShipLostScreen();
void DrawShipLostScreen();

// True while the game-over screen asks for a high-score name: every letter typed is the
// name's then.
bool NameEntryShown();

// One frame of typing into playerName: the letters, digits and spaces typed (letters as
// capitals, anything else left out) add to it, BACKSPACE takes the last character off.
void UpdateNameEntry();

// The pad's letter picker. The cursor stands on a letter of playerName or just past its end,
// where a new letter would go; typing puts it back at the end.
// Steps the letter under the cursor through A..Z, 0..9 and space (1 on, −1 back, wrapping);
// past the end it adds an "A" (while the name has room).
void PickNameLetter(int step);
// Moves the cursor one letter right (1) or left (−1), from the first letter to the place
// after the last.
void MoveNameCursor(int step);
// The cursor's place in playerName, 0 to its length.
std::size_t NameCursor();
// A new name: the cursor at its start.
void ResetNameEntry();
