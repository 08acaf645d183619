// The menus' items, the highlight box and the arrows.
#include "shell/menu.h"

#include "platform/canvas.h"
#include "platform/keyboard.h"
#include "state/game_values.h"

void DrawMenuItems(std::span<const TMenuItem> items) {
    for (const TMenuItem& item : items) DrawCentredText(item.label, item.y);
}

int MenuItemY(std::span<const TMenuItem> items, int first, int choice) {
    const int index = choice - first;
    if (index < 0 || index >= static_cast<int>(items.size())) return -1;
    return items[static_cast<std::size_t>(index)].y;
}

void DrawMenuHighlight(int itemY) {
    SetBlend(TBlend::Alpha);
    SetAlpha(0.3f);
    SetColor(0, 0, 255);
    if (itemY >= 0) DrawRect(325, static_cast<float>(itemY), 160, 45);
}

void MoveMenuChoice(int first, int last) {
    if (KeyHit(VK_DOWN)) {
        ++game.menuChoice;
        if (game.menuChoice > last) game.menuChoice = first;
    }
    if (KeyHit(VK_UP)) {
        --game.menuChoice;
        if (game.menuChoice < first) game.menuChoice = last;
    }
}
