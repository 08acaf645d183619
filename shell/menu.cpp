// The menus' items, the highlight box and the arrows.
#include "shell/menu.h"

#include "platform/canvas.h"
#include "platform/keyboard.h"
#include "state/game_values.h"

namespace {
constexpr int kMenuHighlightHeight = 45;
}  // namespace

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
    if (itemY >= 0) DrawRect(325, static_cast<float>(itemY), 160, kMenuHighlightHeight);
}

int MenuItemAt(std::span<const TMenuItem> items, int first, int x, int y) {
    // The highlight's box is 160 wide from 325; a finger may land this far either side.
    constexpr int kLeft = 325 - 80, kRight = 325 + 160 + 80;
    constexpr int kItemStep = 50;  // from one item's top to the next
    if (x < kLeft || x >= kRight) return 0;
    for (std::size_t index = 0; index < items.size(); ++index) {
        const int top = items[index].y - (kItemStep - kMenuHighlightHeight) / 2;
        if (y >= top && y < top + kItemStep) return first + static_cast<int>(index);
    }
    return 0;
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
