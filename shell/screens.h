// What the player reads: centred text, the heads-up text, the menus, the ship-lost screen
// and the name entry.
#pragma once

#include <string_view>

// The highlighted menu item, shared by the title menu (1..3) and the in-game menu (2..4).
extern int menuChoice;

// Draws `text` centred across the display with its top at y; returns the x used.
int DrawCentredText(std::string_view text, int y);

void DrawHud();
void UpdateNameEntry();
void TitleMenu();
void GameMenu();
void ShipLostScreen();
