// The pads' share of the system event pump: the display's pump hands pad events here.
// Inside the platform only (it names SDL's event type).
#pragma once

#include <SDL.h>

// A pad arrived or left, or a button went down.
void HandleGamepadEvent(const SDL_Event& event);
