// The in-game menu over the frozen field: Options, Exit Game and Cancel, opened by ESCAPE
// in play. Each menu frame draws it, then reads its keys.
#pragma once

// From play: the menu shows from the next frame, with Options highlighted.
void OpenGameMenu();
void DrawGameMenu();
// ESCAPE and Cancel go back to play; Options opens the options screen; Exit Game ends the
// program; UP and DOWN move the highlight round the three items.
void UpdateGameMenu();
