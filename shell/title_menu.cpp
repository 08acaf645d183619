// The title menu.
#include "shell/title_menu.h"

#include "platform/canvas.h"
#include "platform/keyboard.h"
#include "records/high_scores.h"
#include "shell/flow.h"
#include "shell/menu.h"
#include "state/game_values.h"

namespace {

constexpr int kItemStart = 1, kItemOptions = 2, kItemExit = 3;

// The y of an item, or -1 when the choice is not an item of this menu.
int ItemY(int choice) {
    switch (choice) {
        case kItemStart: return 200;
        case kItemOptions: return 250;
        case kItemExit: return 300;
        default: return -1;
    }
}

}  // namespace

void DrawTitleMenu() {
    SetTransform(0, 1, 1);
    // The items take the colour, alpha and blend that the stars and asteroids left.
    SetFont(&largeFont);
    DrawCentredText("Vorrakai", 100);
    DrawCentredText("Start", 200);
    DrawCentredText("Options", 250);
    DrawCentredText("Exit", 300);
    SetFont(&smallFont);
    DrawText("V 1", 20, 570);
    DrawMenuHighlight(ItemY(game.menuChoice));

    SetAlpha(1);
    SetColor(225, 255, 255);
    SetFont(&smallFont);
    highScores.Draw(250, 450);
}

void UpdateTitleMenu() {
    if (KeyHit(VK_RETURN)) {
        switch (game.menuChoice) {
            case kItemStart: StartLevel(); break;
            case kItemOptions: ShowOptionsScreen(); break;
            case kItemExit: game.quit = true; break;
            default: break;
        }
    }
    MoveMenuChoice(kItemStart, kItemExit);
}
