// The fixed pad mapping. In play: left stick or D-pad left/right turn, up/down thrust
// forward/backward; A fires; right shoulder or right trigger holds the shield; Start
// pauses, Back opens the in-game menu. In the menus the D-pad or stick move and A chooses;
// A continues on the ship-lost screen and leaves the game-over screen, where up/down pick
// the letter of a high-score name under the cursor and left/right move the cursor. Each
// button makes only the key hits its screen reads, and presses made as the screen changes
// are dropped with the keyboard's (shell/screen_handover.h).
// A touch screen's controls are such a pad (platform/touch.h), told which controls each
// screen needs; a tap on an item of the title or in-game menu, or on a row of the options
// screen, becomes the arrows that bring the highlight there, a frame each, and then ENTER,
// so that what the game reads is still the keys a player could have pressed.
#include "shell/pad_input.h"

#include <array>

#include "platform/display.h"
#include "platform/gamepad.h"
#include "platform/keyboard.h"
#include "platform/touch.h"
#include "records/options_screen.h"
#include "shell/flow.h"
#include "shell/game_menu.h"
#include "shell/screen_handover.h"
#include "shell/ship_lost_screen.h"
#include "shell/title_menu.h"
#include "state/game_values.h"
#include "state/pad_actions.h"

namespace {

// How far the stick must lean to step a menu once; it steps again only after it came back.
constexpr float kMenuStickLean = 0.5f;
// How far a trigger must be pulled to hold the shield.
constexpr float kTriggerPull = 0.5f;

// −1 up (or left), 1 down (or right), 0 centred, as last seen.
int stickDirectionY = 0;
int stickDirectionX = 0;
std::array<bool, kKeyCodeCount> heldByPad{};
// The menu item a tap chose, numbered as game.menuChoice, while the highlight is on its
// way there; 0 for none.
int tappedItem = 0;

struct TStickSteps {
    int x = 0, y = 0;
};

int Hits(const TPadHits& hits, TPadButton button) { return hits[static_cast<int>(button)]; }

// A key's presses for one frame from the pad: at most one, whatever pushed it (the D-pad and
// the stick at once, a button bouncing), as a player's own press would be.
void Tap(int code, int count) {
    if (count > 0) HitKey(code);
}

// One step per push of the stick past kMenuStickLean along `axis`: −1 up or left, 1 down or
// right, 0 none.
int StickStep(TPadAxis axis, int& lastDirection) {
    const float lean = PadAxis(axis);
    const int now = lean <= -kMenuStickLean ? -1 : (lean >= kMenuStickLean ? 1 : 0);
    const int step = now != lastDirection ? now : 0;
    lastDirection = now;
    return step;
}

TStickSteps TakeStickSteps() {
    TStickSteps steps;
    steps.y = StickStep(TPadAxis::LeftY, stickDirectionY);
    steps.x = StickStep(TPadAxis::LeftX, stickDirectionX);
    return steps;
}

// Up/down presses of the D-pad and the stick: positive down.
int VerticalSteps(const TPadHits& hits, const TStickSteps& stick) {
    return Hits(hits, TPadButton::DpadDown) - Hits(hits, TPadButton::DpadUp) + stick.y;
}

void MenuMoves(const TPadHits& hits, const TStickSteps& stick) {
    Tap(VK_UP, Hits(hits, TPadButton::DpadUp) + (stick.y < 0 ? 1 : 0));
    Tap(VK_DOWN, Hits(hits, TPadButton::DpadDown) + (stick.y > 0 ? 1 : 0));
}

void TapAction(TPadAction action, int count) {
    if (count > 0) HitPadAction(action);
}

// The game-over screen of a high score: the letter picker's steps (the name entry takes them
// in its next frame, as it takes typed letters), and A keeps the name as it is.
void FeedNamePicker(const TPadHits& hits, const TStickSteps& stick) {
    const int down = VerticalSteps(hits, stick);
    TapAction(TPadAction::LetterUp, -down);
    TapAction(TPadAction::LetterDown, down);
    const int right = Hits(hits, TPadButton::DpadRight) - Hits(hits, TPadButton::DpadLeft) + stick.x;
    TapAction(TPadAction::CursorRight, right);
    TapAction(TPadAction::CursorLeft, -right);
    Tap(VK_RETURN, Hits(hits, TPadButton::A));
}

bool AnyPressed(const TPadHits& hits, const TStickSteps& stick) {
    if (stick.x != 0 || stick.y != 0) return true;
    for (const int count : hits) {
        if (count > 0) return true;
    }
    return false;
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
        want(keys[TControl::RotateLeft], PadButtonDown(TPadButton::DpadLeft) || x < 0.0f);
        want(keys[TControl::RotateRight], PadButtonDown(TPadButton::DpadRight) || x > 0.0f);
        want(keys[TControl::Thrust], PadButtonDown(TPadButton::DpadUp) || y < 0.0f);
        want(keys[TControl::ReverseThrust], PadButtonDown(TPadButton::DpadDown) || y > 0.0f);
        want(keys[TControl::Shield],
             PadButtonDown(TPadButton::RightShoulder) || PadAxis(TPadAxis::RightTrigger) >= kTriggerPull);
    }
    // Held ones are set again every frame: a key flush (focus, a lost ship) forgets them,
    // but the stick is still pushed.
    for (int code = 0; code < kKeyCodeCount; ++code) {
        if (!wanted[code] && !heldByPad[code]) continue;
        SetPadHold(code, wanted[code]);
        heldByPad[code] = wanted[code];
    }
}

void FeedMenus(const TPadHits& hits, const TStickSteps& stick, bool backLeaves) {
    if (optionsScreen.capturing) {
        // A row waiting for a key takes any key as the new binding, so the pad gives none,
        // except to the window/full-screen row, which waits for an arrow. B (or Back) leaves
        // a key row as it was: a player with only a pad has no key to give it.
        if (OptionsScreenWaitsForArrow()) {
            MenuMoves(hits, stick);
            Tap(VK_LEFT, Hits(hits, TPadButton::DpadLeft));
            Tap(VK_RIGHT, Hits(hits, TPadButton::DpadRight));
        } else {
            TapAction(TPadAction::CancelKeyWait, Hits(hits, TPadButton::B) + Hits(hits, TPadButton::Back));
        }
        return;
    }
    MenuMoves(hits, stick);
    Tap(VK_RETURN, Hits(hits, TPadButton::A));
    // Escape leaves the in-game menu and the options screen opened from it; the title
    // reads no Escape, so there the hit would wait and open the in-game menu in play.
    if (backLeaves) Tap(VK_ESCAPE, Hits(hits, TPadButton::Back));
}

// A tap on a menu's item or an options row (found by `itemAt`; `highlighted` is the one
// highlighted now): one arrow a frame towards it, then ENTER.
void FollowMenuTap(bool tapped, const TTap& tap, int (*itemAt)(int, int), int highlighted) {
    if (tapped) tappedItem = itemAt(tap.x, tap.y);
    if (tappedItem == 0) return;
    if (highlighted < tappedItem) {
        HitKey(VK_DOWN);
    } else if (highlighted > tappedItem) {
        HitKey(VK_UP);
    } else {
        HitKey(VK_RETURN);
        tappedItem = 0;
    }
    NoteInputDevice(TInputDevice::Pad);
}

TTouchControls TouchControlsFor(TGameState state) {
    switch (state) {
        case STATE_TITLE:
        case STATE_GAME_MENU:
        case STATE_OPTIONS: return TTouchControls::Menu;
        case STATE_PLAYING: return TTouchControls::Play;
        case STATE_PAUSED: return TTouchControls::Paused;
        case STATE_SHIP_LOST: return NameEntryShown() ? TTouchControls::Name : TTouchControls::Prompt;
        default: return TTouchControls::None;
    }
}

}  // namespace

void FollowPadsAndFocus() {
    const bool focusLost = TakeFocusLost();
    const bool padRemoved = TakePadRemoved();
    if ((focusLost || padRemoved) && game.state == STATE_PLAYING) {
        game.state = STATE_PAUSED;
        game.pausedFromOutside = true;
    }

    // A new screen takes no press made for the one before it, the pad's included.
    const bool handedOver = HandOverKeysTo(ScreenNow());
    ShowTouchControls(TouchControlsFor(game.state));

    // Taken every frame, whatever the state, so that no press waits for a later screen.
    const TPadHits hits = TakePadHits();
    const TStickSteps stick = TakeStickSteps();
    TTap tap;
    const bool tapped = TakeTap(tap);
    if (handedOver || (game.state != STATE_TITLE && game.state != STATE_GAME_MENU && game.state != STATE_OPTIONS)) {
        tappedItem = 0;
    }
    HoldShipControls(game.state == STATE_PLAYING);
    if (AnyPressed(hits, stick) || PadAxis(TPadAxis::RightTrigger) >= kTriggerPull) NoteInputDevice(TInputDevice::Pad);
    if (handedOver) return;

    switch (game.state) {
        case STATE_TITLE:
            FeedMenus(hits, stick, false);
            FollowMenuTap(tapped, tap, TitleMenuItemAt, game.menuChoice);
            break;
        case STATE_GAME_MENU:
            FeedMenus(hits, stick, true);
            FollowMenuTap(tapped, tap, GameMenuItemAt, game.menuChoice);
            break;
        case STATE_OPTIONS:
            FeedMenus(hits, stick, OptionsReturnState() != STATE_TITLE);
            if (!optionsScreen.capturing) {
                FollowMenuTap(tapped, tap, OptionsRowAt, optionsScreen.row);
            } else if (tapped && OptionsScreenWaitsForArrow() && OptionsRowAt(tap.x, tap.y) == optionsScreen.row) {
                // The window/full-screen row, waiting: a tap on it again switches it, as an
                // arrow does. A row waiting for a key takes no tap (Back leaves it).
                HitKey(VK_RIGHT);
                NoteInputDevice(TInputDevice::Pad);
            }
            break;
        case STATE_PLAYING:
            Tap(keys[TControl::Fire], Hits(hits, TPadButton::A));
            Tap(VK_PAUSE, Hits(hits, TPadButton::Start));
            Tap(VK_ESCAPE, Hits(hits, TPadButton::Back));
            break;
        case STATE_PAUSED: Tap(VK_PAUSE, Hits(hits, TPadButton::Start)); break;
        case STATE_SHIP_LOST:
            // Space would also be a letter of a high-score name, so it is only made where
            // the screen asks for it.
            if (game.shipsLeft > 0) {
                Tap(VK_SPACE, Hits(hits, TPadButton::A));
            } else if (ScoreEntersTable(game.score)) {
                FeedNamePicker(hits, stick);
            } else {
                Tap(VK_RETURN, Hits(hits, TPadButton::A));
            }
            break;
        default: break;
    }
}

void ResetPadInput() {
    stickDirectionY = stickDirectionX = 0;
    NoteInputDevice(TInputDevice::Keyboard);
    for (int code = 0; code < kKeyCodeCount; ++code) {
        if (heldByPad[code]) SetPadHold(code, false);
    }
    heldByPad.fill(false);
    tappedItem = 0;
    SetTouchPad(0, 0.0f, 0.0f);
    ForgetTap();
    FlushPads();
    TakeFocusLost();
}
