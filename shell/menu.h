// What the title menu and the in-game menu share: the highlight over the chosen item, and
// the arrows moving the choice round the menu's items.
#pragma once

// 160 × 45 from (325, itemY), blue at 30 %; nothing when itemY is negative (a choice that
// is not an item of the menu shown).
void DrawMenuHighlight(int itemY);

// DOWN, then UP: menuChoice one item on or back, wrapping round first..last.
void MoveMenuChoice(int first, int last);
