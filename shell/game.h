// Start-up and the frame loop.
#pragma once

// The whole program: start-up, the frame loop until quitGame is 1. Returns the exit status.
int RunGame();

// The start-up steps. With openWindow false (tests) the canvas is made without a display;
// everything else is as for the player. False when the display cannot be opened.
bool StartUp(bool openWindow);

// One pass of the frame loop: the handler of the current state, then present and clear.
void RunFrame();
