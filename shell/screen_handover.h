// Which screen reads the keys, and the hand-over between screens: a screen acts only on
// presses made while it is shown. Whatever the last screen left unread (a Down tapped for
// reverse thrust, an Enter hammered at the game-over prompt, a button held as the last ship
// blew up) is forgotten when another screen takes over, so it can never move a menu's
// highlight or choose Exit there.
#pragma once

enum class TScreen { Title, Playing, Paused, GameMenu, Continue, GameOver, Options };

// The screen the next frame shows: the game's state, the ship-lost screen split by whether
// ships are left.
TScreen ScreenNow();

// Hands the keys over to `screen`, at the end of a frame, before the next frame's input is
// taken (a recorded game keeps what this leaves, not how). When it is not the screen that
// had them, every pending key hit, typed letter and pad press is forgotten (held keys stay
// held), except the hits that the title means to hand on to play: Pause, Escape and F2 made
// on the title act in the first playing frame. Returns true when the screen changed.
bool HandOverKeysTo(TScreen screen);

// A menu opens the options screen in the middle of its frame: every pending press is
// forgotten (none was made for the options screen), and the end of the frame finds the keys
// already there. The rules call this, and it reads nothing the rules do not have: which
// screen had the keys is the input's bookkeeping, which a replay does not keep.
void HandKeysToOptionsScreen();

// The title has the keys, as at start-up.
void ResetScreenHandOver();
