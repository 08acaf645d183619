// The whole-game reset: every part of the game back to its start values, as start-up
// leaves them before the options and the high scores are read. Start-up and the tests
// both go through it.
#pragma once

// The game-wide values, the play field's lists (emptied; the stars stay), the type-wide
// fields, the options and the table (their empty forms), the screens' own values, the keys
// and the pads. The pictures, sounds and fonts stay loaded.
void ResetGameGlobals();
