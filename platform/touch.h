// A touch screen, as the browser's page offers one: the page draws the controls over or
// beside the field and turns touches into a pad (a stick and buttons, read through
// platform/gamepad.h like any other pad) and into taps on the field. The game says which
// controls its screen needs; on the desktop there is no such page, and nothing is shown.
#pragma once

// The set of controls the page shows for the screen now.
enum class TTouchControls {
    None,    // a screen that takes no touch
    Menu,    // the stick, OK and Back; a tap on a menu's item or an options row chooses it
    Play,    // the stick, Fire, Shield, Pause and Menu
    Paused,  // Pause, to resume
    Prompt,  // OK, and a tap anywhere on the field
    Name,    // the letter picker's arrows, OK, and the phone's own keyboard
};
// Tells the page (only when the set changes).
void ShowTouchControls(TTouchControls controls);

// A tap on the field, in the canvas's pixels (0..799, 0..599).
struct TTap {
    int x = 0;
    int y = 0;
};
// The last tap since this was last asked, if any; asking clears it.
bool TakeTap(TTap& tap);
// The page's side tells of a tap (platform/browser.cpp); tests call it too.
void NoteTap(int x, int y);
// Forgets a tap not yet taken.
void ForgetTap();

// Whether the page shows its touch controls now: from a touch until a key or a pad is used,
// so while they show, the pad the game reads is the player's fingers on them. Told by the
// page (platform/browser.cpp); tests call it too. Never shown on the desktop.
void NoteTouchControlsShown(bool shown);
bool TouchControlsShown();

// The page's pad: which buttons are held (a bit per TPadButton) and where its stick leans
// (−1..1, right and down positive). Read with the pads plugged in as one pad with them;
// a button going down counts as a press. Tests call it too.
void SetTouchPad(unsigned buttons, float stickX, float stickY);
