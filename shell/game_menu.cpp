// The in-game menu. Its items are numbered 2 to 4, after the title menu's Options, so that
// one highlighted choice serves both menus.
#include "shell/game_menu.h"

#include "platform/canvas.h"
#include "platform/keyboard.h"
#include "shell/flow.h"
#include "shell/menu.h"
#include "shell/replay.h"
#include "state/assets.h"
#include "state/game_values.h"

namespace {

// Shows the in-game menu and turns its keys into state changes. Opening it sets the state and the
// highlighted item; from then on one number, game.menuChoice, links drawing, arrow moves, Enter
// and taps.
constexpr int kItemOptions = 2, kItemExitGame = 3, kItemCancel = 4;

// In the order of the numbers above, as an item is found by its number less kItemOptions: choice 3
// gives index 1, y 300.
constexpr TMenuItem kItems[] = {{"Options", 250}, {"Exit Game", 300}, {"Cancel", 350}};

}  // namespace

void OpenGameMenu() {
    game.menuChoice = kItemOptions;
    game.state = STATE_GAME_MENU;
}

void DrawGameMenu() {
    SetFont(&assets.largeFont);
    SetTransform(0, 1, 1);
    SetBlend(TBlend::Masked);
    SetAlpha(1);
    SetColor(255, 255, 255);
    DrawCentredText("IN GAME MENU", 150);
    DrawMenuItems(kItems);
    // Last, because it changes blend, alpha and colour, which the labels must not pick up.
    DrawMenuHighlight(MenuItemY(kItems, kItemOptions, game.menuChoice));
}

void UpdateGameMenu() {
    if (KeyHit(VK_ESCAPE)) game.state = STATE_PLAYING;
    // Before Enter is read, so an arrow and Enter in the same frame act on the newly highlighted
    // item.
    MoveMenuChoice(kItemOptions, kItemCancel);
    if (KeyHit(VK_RETURN)) {
        switch (game.menuChoice) {
            case kItemOptions: ShowOptionsScreen(); break;
            case kItemExitGame:
                NoteGameEnded(TReplayEnding::ExitGame, false);
                game.quit = true;
                break;
            case kItemCancel: game.state = STATE_PLAYING; break;
            default: break;
        }
    }
}

int GameMenuItemAt(int x, int y) { return MenuItemAt(kItems, kItemOptions, x, y); }
