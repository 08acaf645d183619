// The hand-over of the keys between screens.
#include "shell/screen_handover.h"

#include "platform/gamepad.h"
#include "platform/keyboard.h"
#include "state/game_values.h"

namespace {
TScreen screenWithKeys = TScreen::Title;
}

TScreen ScreenNow() {
    switch (game.state) {
        case STATE_OPTIONS: return TScreen::Options;
        case STATE_PLAYING: return TScreen::Playing;
        case STATE_PAUSED: return TScreen::Paused;
        case STATE_GAME_MENU: return TScreen::GameMenu;
        case STATE_SHIP_LOST: return game.shipsLeft > 0 ? TScreen::Continue : TScreen::GameOver;
        default: return TScreen::Title;
    }
}

bool HandOverKeysTo(TScreen screen) {
    if (screen == screenWithKeys) return false;
    if (screenWithKeys == TScreen::Title && screen == TScreen::Playing) {
        ForgetKeyHitsExcept({VK_PAUSE, VK_ESCAPE, VK_F2});
    } else {
        ForgetKeyHits();
    }
    // Pad presses not yet turned into key hits were made for the old screen too.
    TakePadHits();
    screenWithKeys = screen;
    return true;
}

void HandKeysToOptionsScreen() {
    ForgetKeyHits();
    TakePadHits();
    screenWithKeys = TScreen::Options;
}

void ResetScreenHandOver() { screenWithKeys = TScreen::Title; }
