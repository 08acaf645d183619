// The highlight box the title menu and the in-game menu draw over their chosen item.
#pragma once

// 160 × 45 from (325, itemY), blue at 30 %; nothing when itemY is negative (a choice that
// is not an item of the menu shown).
void DrawMenuHighlight(int itemY);
