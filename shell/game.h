// Start-up and the frame loop.
#pragma once

// The whole program: start-up, the frame loop until quitGame is 1. Returns the exit status.
int RunGame();

// Whether start-up opens the display (the player's game) or makes the canvas alone (tests,
// benchmarks): everything else is the same.
enum class TStartUpDisplay { Open, Headless };

// The start-up steps, from the whole-game reset to the title asteroids. False when the
// display cannot be opened.
bool StartUp(TStartUpDisplay display);

// One pass of the frame loop: the handler of the current state, then the frame's end
// (present, follow the input devices, clear).
void RunFrame();
