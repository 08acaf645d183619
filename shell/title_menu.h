// The title menu: the game's name, Start, Options and Exit over the drifting asteroids,
// the version and the high-score table. Each title frame draws it, then reads its keys.
#pragma once

// Back to the title after a game: Start is highlighted, as at start-up, whatever the in-game
// menu (which shares the highlight) was left on.
void OpenTitleMenu();
void DrawTitleMenu();
// ENTER acts on the highlighted item (a new game, the options screen, the end of the
// program); UP and DOWN move the highlight round the three items.
void UpdateTitleMenu();
// The item a tap at (x, y) falls on, numbered as game.menuChoice, or 0 (shell/menu.h).
int TitleMenuItemAt(int x, int y);
