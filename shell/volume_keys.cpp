// The volume keys and their notice.
#include "shell/volume_keys.h"

#include "platform/canvas.h"
#include "platform/keyboard.h"
#include "records/options_screen.h"
#include "records/sound_settings.h"
#include "shell/screen_handover.h"
#include "shell/ship_lost_screen.h"
#include "state/assets.h"
#include "state/game_values.h"

namespace {

constexpr int kNoticeMargin = 20;  // pixels from the right edge, as the score is from the left
constexpr int kNoticeBottom = 10;  // pixels from the bottom edge, as the score is from the top

int noticeFramesLeft = 0;
bool noticeDrawnThisFrame = false;

enum class TVolumeAction { Mute, Down, Up };

struct TVolumeKey {
    int code;
    TVolumeAction action;
};

constexpr TVolumeKey kVolumeKeys[] = {
    {VK_M, TVolumeAction::Mute},    {VK_MINUS, TVolumeAction::Down},    {VK_NUMPAD_SUBTRACT, TVolumeAction::Down},
    {VK_EQUALS, TVolumeAction::Up}, {VK_NUMPAD_ADD, TVolumeAction::Up},
};

bool IsShipControl(int code) {
    for (const int bound : keys.codes) {
        if (code == bound) return true;
    }
    return false;
}

// Whether the key is the screen's own now rather than a volume key (see the header).
bool BelongsToTheScreen(int code, TScreen screen) {
    if (OptionsScreenWaitsForKey()) return true;
    return screen == TScreen::Playing && IsShipControl(code);
}

// The last change was a step of the volume while the sound is off: the notice says both.
bool steppedWhileMuted = false;

void Act(TVolumeAction action) {
    switch (action) {
        case TVolumeAction::Mute: soundSettings.muted = !soundSettings.muted; break;
        case TVolumeAction::Down:
            if (soundSettings.volume > 0) --soundSettings.volume;
            break;
        case TVolumeAction::Up:
            if (soundSettings.volume < kVolumeSteps) ++soundSettings.volume;
            break;
    }
}

}  // namespace

void FollowVolumeKeys() {
    // A recorded game played again changes nothing of the player's.
    if (game.replay) return;
    // The name entry takes letters as typed text, and no volume key acts while a name is
    // typed: their presses are dropped, so that none (an M typed in a name) acts later.
    if (NameEntryShown()) {
        for (const TVolumeKey& key : kVolumeKeys) KeyHit(key.code);
        return;
    }
    const TScreen screen = ScreenNow();
    bool pressed = false;
    for (const TVolumeKey& key : kVolumeKeys) {
        if (BelongsToTheScreen(key.code, screen)) continue;
        for (int presses = KeyHit(key.code); presses > 0; --presses) {
            Act(key.action);
            steppedWhileMuted = soundSettings.muted && key.action != TVolumeAction::Mute;
            pressed = true;
        }
    }
    if (!pressed) return;
    // Saved at once: the game may end by a signal, with no chance to save on the way out.
    SaveSoundSettings();
    noticeFramesLeft = kVolumeNoticeFrames;
}

std::string VolumeNoticeText() {
    if (noticeFramesLeft <= 0) return "";
    const std::string volume = std::to_string(soundSettings.volume) + "/" + std::to_string(kVolumeSteps);
    if (soundSettings.muted) return steppedWhileMuted ? "Sound off - volume " + volume : "Sound off";
    return "Volume " + volume;
}

void DrawVolumeNotice() {
    if (noticeDrawnThisFrame) return;
    const std::string text = VolumeNoticeText();
    if (text.empty()) return;
    noticeDrawnThisFrame = true;
    // Every screen goes on from the drawing state it left, so the notice puts it back.
    const TDrawState before = DrawState();
    SetFont(&assets.smallFont);
    SetTransform(0, 1, 1);
    SetBlend(TBlend::Light);
    SetAlpha(1);
    SetColor(255, 255, 255);
    const int x = screenWidth - kNoticeMargin - TextWidth(text);
    const int y = screenHeight - kNoticeBottom - assets.smallFont.Height();
    DrawText(text, static_cast<float>(x), static_cast<float>(y));
    SetFont(before.font);
    SetTransform(before.rotation, before.scaleX, before.scaleY);
    SetBlend(before.blend);
    SetAlpha(before.alpha);
    SetColor(before.red, before.green, before.blue);
}

void EndVolumeNoticeFrame() {
    DrawVolumeNotice();
    noticeDrawnThisFrame = false;
    if (noticeFramesLeft > 0) --noticeFramesLeft;
}

void ResetVolumeKeys() {
    noticeFramesLeft = 0;
    noticeDrawnThisFrame = false;
    steppedWhileMuted = false;
}
