// What a gamepad and the window's focus mean to the game, once per frame: the pad turns
// into the same key-table input as the keyboard, for the state the next frame runs in, and
// losing the focus (or the pad) in play pauses the game as the Pause key does.
#pragma once

// Call after the system events are pumped, before the next frame's handler is chosen.
void FollowPadsAndFocus();

// Forgets what the pad layer remembers between frames (tests start from nothing).
void ResetPadInput();
