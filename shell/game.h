// Start-up and the frame loop.
#pragma once

// The whole program: start-up, Step until the player quits, shut-down. Returns the exit
// status. The desktop program runs this loop; another host (the browser, a test, a replay)
// calls StartUp, Step, QuitChosen and ShutDown itself.
int RunGame();

// Whether start-up opens the display (the player's game) or makes the canvas alone (tests,
// benchmarks): everything else is the same. None is the canvas alone without sound or pads,
// for a replay checked without anyone watching.
enum class TStartUpDisplay { Open, Headless, None };

// The start-up steps, from the whole-game reset to the title asteroids. False when the
// display cannot be opened.
bool StartUp(TStartUpDisplay display);

// One frame of the game: the handler of the current state (title, play, paused, the menus,
// the ship-lost screen, the options screen) reads the keys, updates and draws; then the
// frame's end presents it, follows the input devices and clears.
void Step();

// True once the player has chosen Exit (title) or Exit Game (in-game menu).
bool QuitChosen();

// What the program does on its way out: a high score still waiting for its table is
// saved, the pads, display and sound are closed.
void ShutDown();
