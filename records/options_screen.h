// The options screen: rebinding the six ship controls, window or full screen, Save,
// Defaults and Exit. It runs a frame loop of its own inside the caller's frame.
#pragma once

// Highlighted row, 1..10; kept between visits so the screen opens where it was left.
extern int optionsRow;
// 1 while the highlighted row has been activated with ENTER and waits for its input.
extern int optionsCapturing;
// 1 from Save until the screen is left, while "Options Saved" shows.
extern int optionsSaved;
// 1 instead when the last Save could not write "game.opt", while "Options not saved" shows.
extern int optionsSaveFailed;

// Shows the screen until the player leaves with ESCAPE or Exit. Edits the working copy of
// options; only Save changes the settings in force, the globals and "game.opt".
void RunOptionsScreen();

// Puts the four globals above back to their start values (row 1, not waiting, no notice),
// and the screen counts as closed.
void ResetOptionsScreen();

// True while RunOptionsScreen's loop runs: the screen shows inside its caller's frame, so
// the game's state alone does not tell.
bool OptionsScreenIsOpen();

// True while the window/full-screen row waits for an arrow key (the only row whose input
// is not any key at all).
bool OptionsScreenWaitsForArrow();

// True while a ship-control row waits for its new key: then any key at all is the binding.
bool OptionsScreenWaitsForKey();
