// The title menu.
#include "shell/title_menu.h"

#include "platform/canvas.h"
#include "platform/keyboard.h"
#include "records/high_scores.h"
#include "shell/flow.h"
#include "shell/menu.h"
#include "state/assets.h"
#include "state/game_values.h"

namespace {

constexpr int kItemStart = 1, kItemOptions = 2, kItemExit = 3;

constexpr TMenuItem kItems[] = {{"Start", 200}, {"Options", 250}, {"Exit", 300}};

}  // namespace

void OpenTitleMenu() {
    game.menuChoice = kItemStart;
    game.state = STATE_TITLE;
}

void DrawTitleMenu() {
    SetTransform(0, 1, 1);
    // The items take the colour, alpha and blend that the stars and asteroids left.
    SetFont(&assets.largeFont);
    DrawCentredText("Vorrakai", 100);
    DrawMenuItems(kItems);
    SetFont(&assets.smallFont);
    DrawText("V 1", 20, 570);
    DrawMenuHighlight(MenuItemY(kItems, kItemStart, game.menuChoice));

    SetAlpha(1);
    SetColor(225, 255, 255);
    SetFont(&assets.smallFont);
    highScores.Draw(250, 450);
}

void UpdateTitleMenu() {
    if (KeyHit(VK_RETURN)) {
        switch (game.menuChoice) {
            // Play begins: the highlight stays on Start for the title after the game.
            case kItemStart: StartLevel(); return;
            case kItemOptions: ShowOptionsScreen(); break;
            case kItemExit: game.quit = true; break;
            default: break;
        }
    }
    MoveMenuChoice(kItemStart, kItemExit);
}
