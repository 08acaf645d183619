// What the title menu and the in-game menu share: the highlight over the chosen item, and
// the arrows moving the choice round the menu's items.
#pragma once

#include <span>

// An item of a menu: its text, centred, and the y of its top.
struct TMenuItem {
    const char* label;
    int y;
};

// Draws each item's label centred at its y, in the current font and state.
void DrawMenuItems(std::span<const TMenuItem> items);

// The y of the item chosen by `choice` in a menu whose first item is numbered `first`, or
// -1 when the choice is not an item of this menu.
int MenuItemY(std::span<const TMenuItem> items, int first, int choice);

// 160 × 45 from (325, itemY), blue at 30 %; nothing when itemY is negative (a choice that
// is not an item of the menu shown).
void DrawMenuHighlight(int itemY);

// The item a tap at (x, y) falls on, numbered as the choice is (from `first`), or 0 for
// none: each item's row, the gap between items shared out, across the highlight's width and
// some way beside it, so that a finger needs no aim finer than the words.
int MenuItemAt(std::span<const TMenuItem> items, int first, int x, int y);

// DOWN, then UP: menuChoice one item on or back, wrapping round first..last.
void MoveMenuChoice(int first, int last);
