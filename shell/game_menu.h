// The in-game menu over the frozen field: Options, Exit Game and Cancel, opened by ESCAPE
// in play. Each menu frame draws it, then reads its keys.
#pragma once

// From play: the menu shows from the next frame, with Options highlighted.
void OpenGameMenu();
void DrawGameMenu();
// ESCAPE and Cancel go back to play; Options opens the options screen; Exit Game ends the
// program; UP and DOWN move the highlight round the three items.
void UpdateGameMenu();
// The item a tap at (x, y) falls on, numbered as game.menuChoice, or 0 (shell/menu.h).
int GameMenuItemAt(int x, int y);
