// The ship-lost and game-over screen, with the name entry for a new high score.
#include "shell/ship_lost_screen.h"

#include "platform/canvas.h"
#include "platform/keyboard.h"
#include "records/high_scores.h"
#include "state/game_values.h"

namespace {

bool AsksForName() { return shipsLeft == 0 && highScores.IsHighScore(score); }

}  // namespace

void UpdateShipLostScreen() {
    if (AsksForName()) UpdateNameEntry();
}

void DrawShipLostScreen() {
    SetTransform(0, 1, 1);
    SetBlend(TBlend::Light);
    SetAlpha(1);
    SetColor(255, 255, 255);
    if (shipsLeft == 0) {
        if (AsksForName()) {
            DrawCentredText("New High Score!", 160);
            DrawCentredText("Enter you name", 180);
            DrawCentredText(playerName, 220);
        }
        DrawCentredText("Press ENTER to Retry", 260);
    } else {
        DrawCentredText("Press Space to Continue", 260);
    }
}

void UpdateNameEntry() {
    // BACKSPACE always works, so a name that grew past the limit in one frame can still be
    // shortened. Keys typed while the name is full are still taken, and dropped: left
    // pending, they would all land in the name at once after the next BACKSPACE.
    const bool full = playerName.size() >= kNameLengthLimit;
    for (int code = 'A'; code <= 'Z'; ++code) {
        if (KeyHit(code) && !full) playerName += static_cast<char>(code);
    }
    for (int code = '0'; code <= '9'; ++code) {
        if (KeyHit(code) && !full) playerName += static_cast<char>(code);
    }
    if (KeyHit(VK_SPACE) && !full) playerName += ' ';
    if (KeyHit(VK_BACK) && !playerName.empty()) playerName.pop_back();
}
