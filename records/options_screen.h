// The options screen: rebinding the six ship controls, window or full screen, Save,
// Defaults and Exit. A screen of the game's one frame loop like the others: opened from a
// menu, then one OptionsScreenFrame per frame until the player leaves.
#pragma once

// What the last Save of this visit said, shown until the screen is left.
enum class TSaveNotice {
    None,
    Saved,     // "Options Saved"
    NotSaved,  // "Options not saved": "game.opt" could not be written
    Saving,    // nothing yet: written, and the storage has not said whether it kept it
};

constexpr int kOptionsRowCount = 10;

struct TOptionsScreen {
    int row = 1;             // highlighted, 1..kOptionsRowCount; kept between visits
    bool capturing = false;  // the highlighted row was activated with ENTER and waits for its input
    TSaveNotice notice = TSaveNotice::None;
    bool open = false;  // from OpenOptionsScreen to CloseOptionsScreen
};
extern TOptionsScreen optionsScreen;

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

// The row a tap at (x, y) falls on, 1..kOptionsRowCount, or 0 for none: a setting row
// across its label and its value, a button over its highlight and a little around it.
int OptionsRowAt(int x, int y);
