// The heads-up text.
#include "shell/hud.h"

#include <string>

#include "platform/canvas.h"
#include "platform/gamepad.h"
#include "platform/keyboard.h"
#include "playfield/ship.h"
#include "shell/volume_keys.h"
#include "state/assets.h"
#include "state/game_values.h"

void DrawHud() {
    SetFont(&assets.smallFont);
    SetTransform(0, 1, 1);
    SetBlend(TBlend::Light);
    SetAlpha(1);
    SetColor(255, 255, 255);
    DrawText("Score: " + std::to_string(game.score), 20, 10);
    DrawText("Level: " + std::to_string(game.level), 20, 30);
    TShip::DrawStatus();
    DrawVolumeNotice();
}

const char* OutsidePauseNoticeText() {
    // A pad pulled out cannot resume the game: then the keyboard's key is named.
    const bool pad = LastInputDevice() == TInputDevice::Pad && OpenPadCount() > 0;
    return pad ? "Paused - press Start to resume" : "Paused - press Pause to resume";
}

void DrawOutsidePauseNotice() {
    SetFont(&assets.smallFont);
    SetTransform(0, 1, 1);
    SetBlend(TBlend::Light);
    SetAlpha(1);
    SetColor(255, 255, 255);
    // Above the ship, which waits in the middle of the field.
    DrawCentredText(OutsidePauseNoticeText(), 240);
}
