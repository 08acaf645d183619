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

// Hands the keys over to `screen`. When it is not the screen that had them, every pending
// key hit, typed letter and pad press is forgotten (held keys stay held), except the hits
// that the title means to hand on to play: Pause, Escape and F2 made on the title act in
// the first playing frame. Returns true when the screen changed.
bool HandOverKeysTo(TScreen screen);

// The title has the keys, as at start-up.
void ResetScreenHandOver();
