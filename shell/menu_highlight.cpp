// The menus' highlight box.
#include "shell/menu_highlight.h"

#include "platform/canvas.h"

// Draws the translucent box over a menu item; a negative itemY still changes the draw state.
void DrawMenuHighlight(int itemY) {
    SetBlend(TBlend::Alpha);
    SetAlpha(0.3f);
    SetColor(0, 0, 255);
    if (itemY >= 0) DrawRect(325, static_cast<float>(itemY), 160, 45);
}
