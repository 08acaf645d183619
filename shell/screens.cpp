// The title menu, the in-game menu, the ship-lost screen with the name entry, the
// heads-up text, and centred text.
#include "shell/screens.h"

#include <string>

#include "platform/canvas.h"
#include "platform/keyboard.h"
#include "playfield/ship.h"
#include "records/high_scores.h"
#include "records/options_screen.h"
#include "shell/flow.h"
#include "shell/globals.h"

int menuChoice = 1;

namespace {

constexpr std::size_t kNameLengthLimit = 20;  // past this no letter is taken

// The highlight box over a menu item: 160 × 45 from (325, item y), blue at 30 %.
void DrawMenuHighlight(int itemY) {
    SetBlend(TBlend::Alpha);
    SetAlpha(0.3f);
    SetColor(0, 0, 255);
    if (itemY >= 0) DrawRect(325, static_cast<float>(itemY), 160, 45);
}

// The y of a menu item, or -1 when the choice is not an item of that menu.
int TitleItemY(int choice) {
    switch (choice) {
        case 1: return 200;
        case 2: return 250;
        case 3: return 300;
        default: return -1;
    }
}

int GameMenuItemY(int choice) {
    switch (choice) {
        case 2: return 250;
        case 3: return 300;
        case 4: return 350;
        default: return -1;
    }
}

}  // namespace

int DrawCentredText(std::string_view text, int y) {
    const int x = GraphicsWidth() / 2 - TextWidth(text) / 2;
    DrawText(text, static_cast<float>(x), static_cast<float>(y));
    return x;
}

void DrawHud() {
    SetFont(&smallFont);
    SetTransform(0, 1, 1);
    SetBlend(TBlend::Light);
    SetAlpha(1);
    SetColor(255, 255, 255);
    DrawText("Score: " + std::to_string(score), 20, 10);
    DrawText("Level: " + std::to_string(level), 20, 30);
    TShip::DrawStatus();
}

void UpdateNameEntry() {
    // Letters, digits and Space stop at 21 characters; Backspace always works, so a name
    // that grew past the limit in one frame can still be shortened. Keys typed while the
    // name is full are still taken, and dropped: left pending, they would all land in the
    // name at once after the next Backspace.
    const bool full = playerName.size() > kNameLengthLimit;
    for (int code = 'A'; code <= 'Z'; ++code) {
        if (KeyHit(code) && !full) playerName += static_cast<char>(code);
    }
    for (int code = '0'; code <= '9'; ++code) {
        if (KeyHit(code) && !full) playerName += static_cast<char>(code);
    }
    if (KeyHit(VK_SPACE) && !full) playerName += ' ';
    if (KeyHit(VK_BACK) && !playerName.empty()) playerName.pop_back();
}

void TitleMenu() {
    SetTransform(0, 1, 1);
    // The items take the colour, alpha and blend that the stars and asteroids left.
    SetFont(&largeFont);
    DrawCentredText("Vorrakai", 100);
    DrawCentredText("Start", 200);
    DrawCentredText("Options", 250);
    DrawCentredText("Exit", 300);
    SetFont(&smallFont);
    DrawText("V 1", 20, 570);
    DrawMenuHighlight(TitleItemY(menuChoice));

    SetAlpha(1);
    SetColor(225, 255, 255);
    SetFont(&smallFont);
    highScores.Draw(250, 450);

    if (KeyHit(VK_RETURN)) {
        switch (menuChoice) {
            case 1:
                StartLevel();
                break;
            case 2:
                FlushKeys();
                RunOptionsScreen();
                break;
            case 3:
                quitGame = 1;
                break;
            default:
                break;
        }
    }
    if (KeyHit(VK_DOWN)) {
        ++menuChoice;
        if (menuChoice > 3) menuChoice = 1;
    }
    if (KeyHit(VK_UP)) {
        --menuChoice;
        if (menuChoice < 1) menuChoice = 3;
    }
}

void GameMenu() {
    SetFont(&largeFont);
    SetTransform(0, 1, 1);
    SetBlend(TBlend::Masked);
    SetAlpha(1);
    SetColor(255, 255, 255);
    DrawCentredText("IN GAME MENU", 150);
    DrawCentredText("Options", 250);
    DrawCentredText("Exit Game", 300);
    DrawCentredText("Cancel", 350);
    DrawMenuHighlight(GameMenuItemY(menuChoice));

    if (KeyHit(VK_ESCAPE)) gameState = STATE_PLAYING;
    if (KeyHit(VK_DOWN)) {
        ++menuChoice;
        if (menuChoice > 4) menuChoice = 2;
    }
    if (KeyHit(VK_UP)) {
        --menuChoice;
        if (menuChoice < 2) menuChoice = 4;
    }
    if (KeyHit(VK_RETURN)) {
        switch (menuChoice) {
            case 2:
                RunOptionsScreen();  // the keys are not flushed first, unlike the title's
                break;
            case 3:
                quitGame = 1;
                break;
            case 4:
                gameState = STATE_PLAYING;
                break;
            default:
                break;
        }
    }
}

void ShipLostScreen() {
    SetTransform(0, 1, 1);
    SetBlend(TBlend::Light);
    SetAlpha(1);
    SetColor(255, 255, 255);
    if (shipsLeft == 0) {
        if (highScores.IsHighScore(score)) {
            DrawCentredText("New High Score!", 160);
            DrawCentredText("Enter you name", 180);
            UpdateNameEntry();
            DrawCentredText(playerName, 220);
        }
        DrawCentredText("Press ENTER to Retry", 260);
    } else {
        DrawCentredText("Press Space to Continue", 260);
    }
}
