// The keyboard's share of the system event pump: the display's pump turns SDL's physical
// keys into the game's key codes here. Inside the platform only.
#pragma once

// The virtual-key code of an SDL scancode (the physical key, whatever the layout), or 0
// for a key the game has no code for.
int KeyCodeFromScancode(int scancode);
