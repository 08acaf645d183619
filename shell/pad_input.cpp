// The fixed pad mapping. In play: left stick or D-pad left/right turn, up/down thrust
// forward/backward; A fires; right shoulder or right trigger holds the shield; Start
// pauses, Back opens the in-game menu. In the menus the D-pad or stick move and A chooses;
// A continues on the ship-lost screen and leaves the game-over screen. Each button makes
// only the key hits its screen reads: a hit that nothing reads waits in the key table and
// would act on a later screen.
#include "shell/pad_input.h"

#include <array>

#include "platform/display.h"
#include "platform/gamepad.h"
#include "platform/keyboard.h"
#include "records/options_screen.h"
#include "state/game_values.h"

namespace {

// How far the stick must lean to step a menu once; it steps again only after it came back.
constexpr float kMenuStickLean = 0.5f;
// How far a trigger must be pulled to hold the shield.
constexpr float kTriggerPull = 0.5f;

int menuStickDirection = 0;  // −1 up, 1 down, 0 centred, as last seen
std::array<bool, kKeyCodeCount> heldByPad{};

int Hits(const TPadHits& hits, TPadButton button) { return hits[static_cast<int>(button)]; }

void Tap(int code, int count) {
    for (int i = 0; i < count; ++i) HitKey(code);
}

// One menu step per push of the stick past kMenuStickLean: −1 up, 1 down, 0 none.
int MenuStickStep() {
    const float lean = PadAxis(TPadAxis::LeftY);
    const int now = lean <= -kMenuStickLean ? -1 : (lean >= kMenuStickLean ? 1 : 0);
    const int step = now != menuStickDirection ? now : 0;
    menuStickDirection = now;
    return step;
}

void MenuMoves(const TPadHits& hits, int stickStep) {
    Tap(VK_UP, Hits(hits, TPadButton::DpadUp) + (stickStep < 0 ? 1 : 0));
    Tap(VK_DOWN, Hits(hits, TPadButton::DpadDown) + (stickStep > 0 ? 1 : 0));
}

// The ship's controls as holds of the bound keys; every hold the pad had that is no longer
// wanted is let go, also when the binding changed meanwhile.
void HoldShipControls(bool inPlay) {
    std::array<bool, kKeyCodeCount> wanted{};
    auto want = [&wanted](int code, bool held) {
        if (held && code >= 0 && code < kKeyCodeCount) wanted[code] = true;
    };
    if (inPlay) {
        const float x = PadAxis(TPadAxis::LeftX);
        const float y = PadAxis(TPadAxis::LeftY);
        want(keyRotateLeft, PadButtonDown(TPadButton::DpadLeft) || x < 0.0f);
        want(keyRotateRight, PadButtonDown(TPadButton::DpadRight) || x > 0.0f);
        want(keyThrust, PadButtonDown(TPadButton::DpadUp) || y < 0.0f);
        want(keyReverseThrust, PadButtonDown(TPadButton::DpadDown) || y > 0.0f);
        want(keyShield, PadButtonDown(TPadButton::RightShoulder) || PadAxis(TPadAxis::RightTrigger) >= kTriggerPull);
    }
    // Held ones are set again every frame: a key flush (focus, a lost ship) forgets them,
    // but the stick is still pushed.
    for (int code = 0; code < kKeyCodeCount; ++code) {
        if (!wanted[code] && !heldByPad[code]) continue;
        SetPadHold(code, wanted[code]);
        heldByPad[code] = wanted[code];
    }
}

void FeedMenus(const TPadHits& hits, int stickStep, bool backLeaves) {
    if (optionsCapturing == 1) {
        // A row waiting for a key takes any key as the new binding, so the pad gives none,
        // except to the window/full-screen row, which waits for an arrow.
        if (OptionsScreenWaitsForArrow()) {
            MenuMoves(hits, stickStep);
            Tap(VK_LEFT, Hits(hits, TPadButton::DpadLeft));
            Tap(VK_RIGHT, Hits(hits, TPadButton::DpadRight));
        }
        return;
    }
    MenuMoves(hits, stickStep);
    Tap(VK_RETURN, Hits(hits, TPadButton::A));
    // Escape leaves the in-game menu and the options screen opened from it; the title
    // reads no Escape, so there the hit would wait and open the in-game menu in play.
    if (backLeaves) Tap(VK_ESCAPE, Hits(hits, TPadButton::Back));
}

}  // namespace

void FollowPadsAndFocus() {
    const bool focusLost = TakeFocusLost();
    const bool padRemoved = TakePadRemoved();
    if ((focusLost || padRemoved) && gameState == STATE_PLAYING) gameState = STATE_PAUSED;

    // Taken every frame, whatever the state, so that no press waits for a later screen.
    const TPadHits hits = TakePadHits();
    const int stickStep = MenuStickStep();
    HoldShipControls(gameState == STATE_PLAYING);

    switch (gameState) {
        case STATE_TITLE: FeedMenus(hits, stickStep, false); break;
        case STATE_GAME_MENU: FeedMenus(hits, stickStep, true); break;
        case STATE_PLAYING:
            Tap(keyFire, Hits(hits, TPadButton::A));
            Tap(VK_PAUSE, Hits(hits, TPadButton::Start));
            Tap(VK_ESCAPE, Hits(hits, TPadButton::Back));
            break;
        case STATE_PAUSED: Tap(VK_PAUSE, Hits(hits, TPadButton::Start)); break;
        case STATE_SHIP_LOST:
            // Space would also be a letter of a high-score name, so it is only made where
            // the screen asks for it.
            Tap(shipsLeft > 0 ? VK_SPACE : VK_RETURN, Hits(hits, TPadButton::A));
            break;
        default: break;
    }
}

void ResetPadInput() {
    menuStickDirection = 0;
    for (int code = 0; code < kKeyCodeCount; ++code) {
        if (heldByPad[code]) SetPadHold(code, false);
    }
    heldByPad.fill(false);
    FlushPads();
    TakeFocusLost();
}
