// The options screen: rebinding the six ship controls, window or full screen, Save,
// Defaults and Exit. A screen of the game's one frame loop like the others: opened from a
// menu, then one OptionsScreenFrame per frame until the player leaves.
#pragma once

// Highlighted row, 1..10; kept between visits so the screen opens where it was left.
extern int optionsRow;
// 1 while the highlighted row has been activated with ENTER and waits for its input.
extern int optionsCapturing;
// 1 from Save until the screen is left, while "Options Saved" shows.
extern int optionsSaved;
// 1 instead when the last Save could not write "game.opt", while "Options not saved" shows.
extern int optionsSaveFailed;

// Opens the screen on the working copy of options (a fresh copy of the settings in force);
// only Save changes the settings in force, the globals and "game.opt".
void OpenOptionsScreen();
// One frame of the screen: draws it and answers its keys. True in the frame the player
// leaves with ESCAPE or Exit; the caller then closes it.
bool OptionsScreenFrame();
// The screen is left: its notice goes, the highlighted row stays for the next visit.
void CloseOptionsScreen();

// Puts the four globals above back to their start values (row 1, not waiting, no notice),
// and the screen counts as closed.
void ResetOptionsScreen();

// True from OpenOptionsScreen to CloseOptionsScreen.
bool OptionsScreenIsOpen();

// True while the window/full-screen row waits for an arrow key (the only row whose input
// is not any key at all).
bool OptionsScreenWaitsForArrow();

// True while a ship-control row waits for its new key: then any key at all is the binding.
bool OptionsScreenWaitsForKey();
