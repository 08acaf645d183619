// A whole game played on a pad: SDL's virtual joystick, plugged into the real game
// in-process, drives the title, play (turn, thrust, fire, shield), the pause, the in-game
// menu and the ship-lost screens. Also: the focus or the pad lost in play pauses the game,
// and pad presses that a screen does not read never act on a later one.
#include <SDL.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/gamepad.h"
#include "platform/keyboard.h"
#include "platform/touch.h"
#include "playfield/asteroid.h"
#include "playfield/missile.h"
#include "playfield/play_field.h"
#include "playfield/ship.h"
#include "records/options.h"
#include "records/options_screen.h"
#include "shell/flow.h"
#include "shell/frame.h"
#include "records/high_scores.h"
#include "records/options.h"
#include "shell/reset.h"
#include "state/assets.h"
#include "state/game_values.h"
#include "shell/hud.h"
#include "shell/screen_handover.h"
#include "shell/ship_lost_screen.h"
#include "tests/scenario.h"

namespace {

class GamepadTest : public GameScenario {
protected:
    void SetUp() override {
        GameScenario::SetUp();
        deviceIndex_ = AttachVirtualPad("Vorrakai test pad");
        ASSERT_GE(deviceIndex_, 0) << SDL_GetError();
        joystick_ = SDL_JoystickOpen(deviceIndex_);
        ASSERT_NE(joystick_, nullptr) << SDL_GetError();
        Frames(1);  // the game sees the pad arrive
        ASSERT_EQ(OpenPadCount(), 1);
    }
    void TearDown() override {
        Unplug();
        Frames(1);
        ResetGameGlobals();
        GameScenario::TearDown();
    }

    void Unplug() {
        if (joystick_ == nullptr) return;
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        SDL_JoystickDetachVirtual(deviceIndex_);
    }

    void Set(SDL_GameControllerButton button, bool down) {
        SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0);
    }
    void Lean(SDL_GameControllerAxis axis, int value) {
        SDL_JoystickSetVirtualAxis(joystick_, axis, static_cast<Sint16>(value));
    }
    // A press and release: the frame that pumps the events turns the press into input,
    // the next frame acts on it.
    void Press(SDL_GameControllerButton button) {
        Set(button, true);
        Frames(1);
        Set(button, false);
        Frames(1);
    }
    static float ShipRotation() { return playField.shipList.First()->rotation; }
    static std::size_t MissileCount() { return playField.missileList.Count(); }
    // One large asteroid standing still far from the ship, so the level neither ends nor
    // kills the ship.
    static void QuietField() {
        ClearField();
        TAsteroid::Create(60, 60, 3);
        playField.asteroidList.First()->dx = 0;
        playField.asteroidList.First()->dy = 0;
    }

    int deviceIndex_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

void PushFocusLost() {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&event);
}

// The frame's band around `y`, where a line of text centred there lies.
std::vector<std::uint32_t> Band(int y) { return GrabPixmap(0, y - 20, 800, 50).pixels; }

// Whether `band` (a frame's Band(y)) shows `text` as the game draws a notice there: small
// font, white, full alpha, centred at `y`. Every pixel of the text drawn alone must be at
// least as bright in the frame, whatever the text was drawn over. Draws over the canvas, so
// it comes after every other look at the frame.
bool BandShowsText(const std::vector<std::uint32_t>& band, const char* text, int y, TBlend blend) {
    ClearCanvas();
    SetFont(&assets.smallFont);
    SetTransform(0.0f, 1.0f, 1.0f);
    SetBlend(blend);
    SetAlpha(1.0f);
    SetColor(255, 255, 255);
    DrawCentredText(text, y);
    const std::vector<std::uint32_t> alone = Band(y);
    ClearCanvas();
    int lit = 0;
    for (std::size_t i = 0; i < alone.size() && i < band.size(); ++i) {
        for (const int shift : {0, 8, 16}) {
            const std::uint32_t wanted = (alone[i] >> shift) & 0xFF, shown = (band[i] >> shift) & 0xFF;
            if (shown < wanted) return false;
            lit += wanted > 0;
        }
    }
    return lit > 0 && alone.size() == band.size();
}

TEST_F(GamepadTest, AWholeGameOnThePadAlone) {
    // The title: the D-pad and the stick move, A chooses Start.
    Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_EQ(game.menuChoice, 2);
    Lean(SDL_CONTROLLER_AXIS_LEFTY, -32768);  // one step per push, however long it leans
    Frames(4);
    Lean(SDL_CONTROLLER_AXIS_LEFTY, 0);
    Frames(1);
    EXPECT_EQ(game.menuChoice, 1);
    Press(SDL_CONTROLLER_BUTTON_A);
    ASSERT_EQ(game.state, STATE_PLAYING);
    QuietField();

    // Turning: the stick and the D-pad both turn; a stick resting inside the dead zone does not.
    const float start = ShipRotation();
    Lean(SDL_CONTROLLER_AXIS_LEFTX, 5000);
    Frames(5);
    EXPECT_EQ(ShipRotation(), start) << "a resting stick turned the ship";
    Lean(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    Frames(5);
    Lean(SDL_CONTROLLER_AXIS_LEFTX, 0);
    const float afterLeft = ShipRotation();
    EXPECT_NE(afterLeft, start);
    Set(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    Frames(20);
    Set(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
    Frames(1);
    EXPECT_NE(ShipRotation(), afterLeft);

    // Thrust forward moves the ship.
    const float startX = playField.shipList.First()->x, startY = playField.shipList.First()->y;
    Set(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    Frames(10);
    Set(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
    Frames(1);
    EXPECT_GT(std::hypot(playField.shipList.First()->x - startX, playField.shipList.First()->y - startY), 0.5f);

    // A fires one missile per press, held or not.
    playField.missileList.Clear();
    Set(SDL_CONTROLLER_BUTTON_A, true);
    Frames(10);
    Set(SDL_CONTROLLER_BUTTON_A, false);
    Frames(1);
    EXPECT_EQ(MissileCount(), 1u);

    // The shield, on the right shoulder and on the right trigger; off when let go.
    Set(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
    Frames(2);
    EXPECT_TRUE(shield.on);
    Set(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false);
    Frames(2);
    EXPECT_FALSE(shield.on);
    Lean(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    Frames(2);
    EXPECT_TRUE(shield.on);
    Lean(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    Frames(2);
    EXPECT_FALSE(shield.on);

    // Start pauses and resumes.
    Press(SDL_CONTROLLER_BUTTON_START);
    EXPECT_EQ(game.state, STATE_PAUSED);
    Frames(5);
    EXPECT_EQ(game.state, STATE_PAUSED);
    Press(SDL_CONTROLLER_BUTTON_START);
    EXPECT_EQ(game.state, STATE_PLAYING);

    // Back opens the in-game menu; down twice to Cancel, A goes back to play. Back again
    // opens it, and Back leaves it.
    Press(SDL_CONTROLLER_BUTTON_BACK);
    ASSERT_EQ(game.state, STATE_GAME_MENU);
    Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_EQ(game.menuChoice, 4);
    Press(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(game.state, STATE_PLAYING);
    Press(SDL_CONTROLLER_BUTTON_BACK);
    EXPECT_EQ(game.state, STATE_GAME_MENU);
    Press(SDL_CONTROLLER_BUTTON_BACK);
    EXPECT_EQ(game.state, STATE_PLAYING);

    // Three ships lost: A continues twice, then goes back to the title.
    for (int lost = 1; lost <= 3; ++lost) {
        shield.charge = 1;
        Set(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
        Frames(3);
        Set(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false);
        Frames(1);
        ASSERT_EQ(game.state, STATE_SHIP_LOST) << "ship " << lost;
        EXPECT_EQ(game.shipsLeft, 3 - lost);
        if (lost == 3) Frames(kGameOverGuardFrames);  // game over takes presses after a moment
        Press(SDL_CONTROLLER_BUTTON_A);
        if (lost < 3) {
            ASSERT_EQ(game.state, STATE_PLAYING);
            EXPECT_EQ(playField.shipList.Count(), 1u);
            QuietField();
        }
    }
    EXPECT_EQ(game.state, STATE_TITLE);
}

// Presses on screens that do not read them are dropped: after a pause, the in-game menu
// and a ship-lost screen full of presses, play goes on as if none had been made.
TEST_F(GamepadTest, PressesNoScreenReadsDoNotActLater) {
    StartGame();
    QuietField();
    Press(SDL_CONTROLLER_BUTTON_START);
    ASSERT_EQ(game.state, STATE_PAUSED);
    for (const auto button : {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_BUTTON_B,
                              SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_Y})
        Press(button);
    EXPECT_EQ(game.state, STATE_PAUSED);
    playField.missileList.Clear();
    Press(SDL_CONTROLLER_BUTTON_START);
    Frames(3);
    EXPECT_EQ(game.state, STATE_PLAYING);
    EXPECT_EQ(MissileCount(), 0u) << "an A pressed while paused fired later";

    // Start in the in-game menu is not a pause waiting for play; the title's Back is not
    // an Escape waiting for play.
    Press(SDL_CONTROLLER_BUTTON_BACK);
    ASSERT_EQ(game.state, STATE_GAME_MENU);
    Press(SDL_CONTROLLER_BUTTON_START);
    Press(SDL_CONTROLLER_BUTTON_BACK);
    Frames(3);
    EXPECT_EQ(game.state, STATE_PLAYING);
    EXPECT_EQ(KeyHit(VK_PAUSE) + KeyHit(VK_ESCAPE) + KeyHit(VK_RETURN), 0);

    // Game over with a high score: A leaves the name as it stands, and no Space went in.
    game.shipsLeft = 1;
    game.score = 600;  // above the default table's best, below the first extra ship
    shield.charge = 1;
    Set(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
    Frames(3);
    Set(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false);
    ASSERT_EQ(game.state, STATE_SHIP_LOST);
    ASSERT_EQ(game.shipsLeft, 0);
    Frames(kGameOverGuardFrames);
    for (const char* letter : {"A", "D", "A"}) {
        Type(letter);
        Frames(1);
    }
    Press(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(game.state, STATE_TITLE);
    EXPECT_EQ(game.playerName, "ADA");
    Press(SDL_CONTROLLER_BUTTON_BACK);
    StartGame();
    Frames(3);
    EXPECT_EQ(game.state, STATE_PLAYING);
}

// The pad and the keyboard at once: letting go of the pad does not release a key held on
// the keyboard, and the pad follows a control rebound meanwhile.
TEST_F(GamepadTest, PadAndKeyboardTogether) {
    StartGame();
    QuietField();
    Hold(keys[TControl::Shield]);
    Set(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
    Frames(2);
    Set(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false);
    Frames(2);
    EXPECT_TRUE(shield.on) << "the keyboard still holds the shield";
    Release(keys[TControl::Shield]);
    Frames(2);
    EXPECT_FALSE(shield.on);

    Set(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
    Frames(2);
    const int oldShield = keys[TControl::Shield];
    keys[TControl::Shield] = 'S';
    Frames(2);
    EXPECT_FALSE(KeyDown(oldShield)) << "the pad still holds a key that is no longer the shield";
    EXPECT_TRUE(shield.on);
    Set(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false);
    Frames(2);
    EXPECT_FALSE(shield.on);
}

// Losing the focus or the pad in play pauses as the Pause key does; getting it back does
// not resume. On other screens it changes nothing.
TEST_F(GamepadTest, FocusOrPadLostInPlayPauses) {
    StartGame();
    QuietField();
    PushFocusLost();
    Frames(1);
    EXPECT_EQ(game.state, STATE_PAUSED);
    SDL_Event gained{};
    gained.type = SDL_WINDOWEVENT;
    gained.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    SDL_PushEvent(&gained);
    Frames(5);
    EXPECT_EQ(game.state, STATE_PAUSED);
    Press(SDL_CONTROLLER_BUTTON_START);
    EXPECT_EQ(game.state, STATE_PLAYING);

    Tap(VK_ESCAPE);
    Frames(1);
    ASSERT_EQ(game.state, STATE_GAME_MENU);
    PushFocusLost();
    Frames(3);
    EXPECT_EQ(game.state, STATE_GAME_MENU);
    Tap(VK_ESCAPE);
    Frames(1);
    ASSERT_EQ(game.state, STATE_PLAYING);

    Unplug();
    Frames(1);
    EXPECT_EQ(OpenPadCount(), 0);
    EXPECT_EQ(game.state, STATE_PAUSED);
    Tap(VK_PAUSE);  // the keyboard resumes a game the pad paused
    Frames(1);
    EXPECT_EQ(game.state, STATE_PLAYING);
}

// In the options screen the pad moves and chooses; a row waiting for a key gets nothing
// from the pad (any key would become the binding), the window/full-screen row takes the
// D-pad's arrows, and Exit leaves. A button set at the end of frame n is pumped at the end
// of frame n + 1 and read in frame n + 2.
TEST_F(GamepadTest, OptionsScreenByPad) {
    ResetOptionsScreen();  // row 1: window or full screen
    int capturedRow = 0;
    const std::vector<std::function<void()>> script = {
        [&] { Set(SDL_CONTROLLER_BUTTON_A, true); },
        [&] { Set(SDL_CONTROLLER_BUTTON_A, false); },
        [&] { Set(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true); },  // toggles the waiting row 1
        [&] { Set(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false); },
        [&] { Set(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true); },
        [&] { Set(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false); },
        [&] { Set(SDL_CONTROLLER_BUTTON_A, true); },  // row 2, Fire, waits for a key
        [&] { Set(SDL_CONTROLLER_BUTTON_A, false); },
        [&] {
            capturedRow = optionsScreen.capturing ? optionsScreen.row : 0;
            Set(SDL_CONTROLLER_BUTTON_A, true);
        },
        [&] { Set(SDL_CONTROLLER_BUTTON_A, false); },
        [&] { Tap('F'); },
        [&] {
            optionsScreen.row = 10;  // Exit
            Set(SDL_CONTROLLER_BUTTON_A, true);
        },
        [&] { Set(SDL_CONTROLLER_BUTTON_A, false); },
    };
    std::size_t frame = 0;
    SetPresentHook([&] {
        if (frame < script.size()) script[frame]();
        // A screen that does not leave on Exit is told to by the keyboard, not left to hang.
        if (frame > script.size() + 5) Tap(VK_ESCAPE);
        ++frame;
    });
    VisitOptionsScreenToItsEnd();
    SetPresentHook(nullptr);
    EXPECT_LE(frame, script.size() + 2) << "Exit chosen with A did not leave";
    EXPECT_EQ(capturedRow, 2);
    EXPECT_EQ(options.editScreen, 1) << "right on the screen row did not toggle it";
    EXPECT_EQ(options.editKeys[TControl::Fire], 'F') << "the pad's A became the binding";
}

// A key row waiting for a key takes any key of the keyboard as its binding, so a pad has no
// answer to give it: the pad's B or Back leaves the row as it was, and while the pad was used
// last the screen says so under the rows. The keyboard's Escape is still a key like any other
// there, even for a player who opened the row with the pad.
TEST_F(GamepadTest, AKeyRowWaitingForAKeyIsLeftWithTheBButtonAndSaysSo) {
    constexpr int kPadHintY = 530;
    constexpr auto kEscapeKey = SDL_CONTROLLER_BUTTON_INVALID;  // the keyboard's Escape answers
    const struct {
        const char* what;
        bool openedOnThePad;              // A, or the keyboard's Enter
        SDL_GameControllerButton answer;  // pressed while the row waits
        bool hint;                        // shown while the row waits
        int fireAfter;                    // the Fire row's binding once answered
        bool touch = false;               // the page's touch controls shown (their Back cancels)
    } cases[] = {
        {"A, then B", true, SDL_CONTROLLER_BUTTON_B, true, VK_LCONTROL},
        {"A, then Back", true, SDL_CONTROLLER_BUTTON_BACK, true, VK_LCONTROL},
        {"A, then the keyboard's Escape", true, kEscapeKey, true, VK_ESCAPE},
        {"the keyboard's Enter, then B", false, SDL_CONTROLLER_BUTTON_B, false, VK_LCONTROL},
        {"OK on the touch screen, then its Back", true, SDL_CONTROLLER_BUTTON_BACK, true, VK_LCONTROL, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const char* const kPadHint = c.touch ? "Press a key - Back cancels" : "Press a key - B cancels";
        NoteTouchControlsShown(c.touch);
        ResetAsStartUp();
        ResetOptionsScreen();
        optionsScreen.row = 2;  // Fire
        bool waited = false, hintWhileWaiting = false, waitingAfter = true, hintAfter = true, openAfter = false;
        int fireAfter = 0;
        // A button set at the end of frame n is pumped at the end of frame n + 1 and read in
        // frame n + 2; so is a key sent as an event.
        const std::vector<std::function<void()>> script = {
            [&] {
                if (c.openedOnThePad) {
                    Set(SDL_CONTROLLER_BUTTON_A, true);
                } else {
                    PressOnKeyboard(SDL_SCANCODE_RETURN);
                }
            },
            [&] { Set(SDL_CONTROLLER_BUTTON_A, false); },
            [] {},
            [&] {
                waited = OptionsScreenWaitsForKey();
                hintWhileWaiting = BandShowsText(Band(kPadHintY), kPadHint, kPadHintY, TBlend::Alpha);
                if (c.answer == kEscapeKey) {
                    PressOnKeyboard(SDL_SCANCODE_ESCAPE);
                } else {
                    Set(c.answer, true);
                }
            },
            [&] {
                if (c.answer != kEscapeKey) Set(c.answer, false);
            },
            [] {},
            [&] {
                waitingAfter = OptionsScreenWaitsForKey();
                openAfter = OptionsScreenIsOpen();
                fireAfter = options.editKeys[TControl::Fire];
                hintAfter = BandShowsText(Band(kPadHintY), kPadHint, kPadHintY, TBlend::Alpha);
                if (waitingAfter) Tap('F');  // an answer, so that the screen can be left
            },
            [] {},
            [&] {
                optionsScreen.row = 10;  // Exit
                Tap(VK_RETURN);
            },
        };
        std::size_t frame = 0;
        SetPresentHook([&] {
            if (frame < script.size()) script[frame]();
            // A screen that does not leave on Exit is told to, not left to hang.
            if (frame > script.size() + 5) Tap(OptionsScreenWaitsForKey() ? 'F' : VK_ESCAPE);
            ++frame;
        });
        VisitOptionsScreenToItsEnd();
        SetPresentHook(nullptr);
        NoteTouchControlsShown(false);
        EXPECT_LE(frame, script.size() + 2) << "Exit did not leave";
        EXPECT_TRUE(waited) << "the Fire row did not wait for a key";
        EXPECT_EQ(hintWhileWaiting, c.hint) << "the hint under the rows";
        EXPECT_FALSE(waitingAfter) << "the row still waits after the answer";
        EXPECT_TRUE(openAfter) << "the answer left the options screen";
        EXPECT_FALSE(hintAfter) << "the hint outlived the wait";
        EXPECT_EQ(fireAfter, c.fireAfter);
    }
}

// A pause the game made itself (the window lost the focus, the pad was pulled out) tells in
// the middle of the field how to go on, naming the button of the device used last (the
// keyboard's once the pad is gone), for as long as the pause lasts. A pause the player made
// shows no text, and neither does a later one after the game's own pause was resumed.
TEST_F(GamepadTest, APauseTheGameMadeItselfSaysHowToResumeAndThePlayersOwnSaysNothing) {
    constexpr int kNoticeY = 240;  // above the ship, which waits in the middle
    constexpr const char* kKeyboardNotice = "Paused - press Pause to resume";
    constexpr const char* kPadNotice = "Paused - press Start to resume";
    enum class TPause { FocusLost, PauseKey, PadStart, PauseKeyAfterAFocusPause, PadPulledOut };
    const struct {
        const char* what;
        bool padLast;
        TPause pause;
        const char* notice;  // or none
    } cases[] = {
        {"focus lost, the keyboard used last", false, TPause::FocusLost, kKeyboardNotice},
        {"focus lost, the pad used last", true, TPause::FocusLost, kPadNotice},
        {"the Pause key", false, TPause::PauseKey, nullptr},
        {"the pad's Start", true, TPause::PadStart, nullptr},
        {"the Pause key after a focus pause was resumed", false, TPause::PauseKeyAfterAFocusPause, nullptr},
        {"the pad pulled out", true, TPause::PadPulledOut, kKeyboardNotice},  // last: the pad is gone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetAsStartUp();
        StartGame();
        QuietField();
        if (c.padLast) {
            Press(SDL_CONTROLLER_BUTTON_A);
        } else {
            PressOnKeyboard(SDL_SCANCODE_LCTRL);  // Fire
            Frames(2);
        }
        ASSERT_EQ(LastInputDevice(), c.padLast ? TInputDevice::Pad : TInputDevice::Keyboard);
        ASSERT_EQ(game.state, STATE_PLAYING);
        switch (c.pause) {
            case TPause::FocusLost:
                PushFocusLost();
                Frames(1);
                break;
            case TPause::PauseKey:
                PressOnKeyboard(SDL_SCANCODE_PAUSE);
                Frames(2);
                break;
            case TPause::PadStart: Press(SDL_CONTROLLER_BUTTON_START); break;
            case TPause::PauseKeyAfterAFocusPause:
                PushFocusLost();
                Frames(1);
                ASSERT_EQ(game.state, STATE_PAUSED);
                Tap(VK_PAUSE);
                Frames(1);
                ASSERT_EQ(game.state, STATE_PLAYING);
                Tap(VK_PAUSE);
                Frames(1);
                break;
            case TPause::PadPulledOut:
                Unplug();
                Frames(1);
                break;
        }
        ASSERT_EQ(game.state, STATE_PAUSED);
        std::vector<std::vector<std::uint32_t>> paused, resumed;
        SetPresentHook([&] { paused.push_back(Band(kNoticeY)); });
        Frames(3);
        SetPresentHook(nullptr);
        // Resumed as the notice says: Start on the pad, Pause on the keyboard.
        if (c.notice == kPadNotice) {
            Set(SDL_CONTROLLER_BUTTON_START, true);
            Frames(1);
            Set(SDL_CONTROLLER_BUTTON_START, false);
        } else {
            Tap(VK_PAUSE);
        }
        Frames(1);
        ASSERT_EQ(game.state, STATE_PLAYING);
        SetPresentHook([&] { resumed.push_back(Band(kNoticeY)); });
        Frames(1);
        SetPresentHook(nullptr);
        for (std::size_t frame = 0; frame < paused.size(); ++frame) {
            SCOPED_TRACE("paused frame " + std::to_string(frame));
            for (const char* notice : {kKeyboardNotice, kPadNotice}) {
                EXPECT_EQ(BandShowsText(paused[frame], notice, kNoticeY, TBlend::Light), notice == c.notice)
                    << "\"" << notice << "\"";
            }
        }
        ASSERT_EQ(resumed.size(), 1u);
        for (const char* notice : {kKeyboardNotice, kPadNotice}) {
            EXPECT_FALSE(BandShowsText(resumed[0], notice, kNoticeY, TBlend::Light)) << "in play: \"" << notice << "\"";
        }
    }
}

// A held or hammered A as the last ship blows up does not skip the game-over screen: the
// presses made before it showed (in play, and in the frame the ship was lost) are dropped,
// a button held as it opens does nothing, and the first press made while it shows leaves.
TEST_F(GamepadTest, HeldOrHammeredAAsTheLastShipDiesShowsTheGameOver) {
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "held" : "hammered");
        ResetAsStartUp();
        StartGame();
        QuietField();
        game.shipsLeft = 1;
        game.score = 600;  // a high score: the name is asked for
        Set(SDL_CONTROLLER_BUTTON_A, true);
        Frames(1);
        if (!held) Set(SDL_CONTROLLER_BUTTON_A, false);
        Frames(1);
        if (!held) Set(SDL_CONTROLLER_BUTTON_A, true);
        shield.charge = 1;  // the shield overheats: the ship is lost in the next frame
        Hold(keys[TControl::Shield]);
        Frames(1);  // the frame the ship is lost in: the press is pumped at its end
        Release(keys[TControl::Shield]);
        if (!held) Set(SDL_CONTROLLER_BUTTON_A, false);
        Frames(kGameOverGuardFrames);
        ASSERT_EQ(game.state, STATE_SHIP_LOST) << "the game-over screen was skipped";
        EXPECT_EQ(game.playerName, "");
        if (held) Set(SDL_CONTROLLER_BUTTON_A, false);
        Frames(2);
        EXPECT_EQ(game.state, STATE_SHIP_LOST);
        Press(SDL_CONTROLLER_BUTTON_A);
        EXPECT_EQ(game.state, STATE_TITLE);
        Frames(5);
        EXPECT_EQ(game.state, STATE_TITLE) << "the same press started a game";
    }
}

// A hammered A (10 to 20 presses a second, as a player firing at the end) through the loss of
// the last ship: every press is a fresh one, yet none answers the game-over screen. The name
// entry shows, and nothing is saved until the player answers it on purpose.
TEST_F(GamepadTest, AHammeredAThroughTheLastLossLeavesTheNameEntryWaiting) {
    for (const int framesPerPress : {3, 4, 6}) {  // 20, 15 and 10 presses a second
        SCOPED_TRACE(std::to_string(60 / framesPerPress) + " presses a second");
        ResetAsStartUp();
        StartGame();
        QuietField();
        game.shipsLeft = 1;
        game.score = 600;  // a high score: the name is asked for
        auto hammer = [&](int frames) {
            for (int frame = 0; frame < frames; ++frame) {
                Set(SDL_CONTROLLER_BUTTON_A, frame % framesPerPress == 0);
                Frames(1);
            }
        };
        hammer(30);
        shield.charge = 1;  // the shield overheats: the ship is lost in the next frame
        Hold(keys[TControl::Shield]);
        hammer(1);
        Release(keys[TControl::Shield]);
        ASSERT_EQ(game.state, STATE_SHIP_LOST);
        hammer(kGameOverGuardFrames - 2);
        Set(SDL_CONTROLLER_BUTTON_A, false);
        Frames(10);
        EXPECT_EQ(game.state, STATE_SHIP_LOST) << "the hammering skipped the game over";
        EXPECT_TRUE(NameEntryShown());
        EXPECT_FALSE(std::filesystem::exists("highscores.dat")) << "an entry was saved before it was answered";
        // Answered on purpose: a letter picked, then A.
        Press(SDL_CONTROLLER_BUTTON_DPAD_UP);
        Press(SDL_CONTROLLER_BUTTON_A);
        EXPECT_EQ(game.state, STATE_TITLE);
        EXPECT_EQ(THighScoreTable::Load("highscores.dat").names[0], "A");
        std::filesystem::remove("highscores.dat");
    }
}

// The name picked on the pad: up and down step the letter under the cursor (a new place
// starts at A), right and left move the cursor, A keeps the name. The keyboard still types.
TEST_F(GamepadTest, ANameIsPickedLetterByLetter) {
    StartGame();
    QuietField();
    game.shipsLeft = 1;
    game.score = 600;
    playField.shipList.First()->Destroy();
    Frames(kGameOverGuardFrames);
    ASSERT_EQ(game.state, STATE_SHIP_LOST);
    ASSERT_EQ(game.shipsLeft, 0);
    struct TStep {
        SDL_GameControllerButton button;
        const char* name;
        std::size_t cursor;
    };
    const TStep steps[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, "A", 0},     {SDL_CONTROLLER_BUTTON_DPAD_UP, "B", 0},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "B", 1},  {SDL_CONTROLLER_BUTTON_DPAD_DOWN, "BA", 1},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, "B ", 1},  {SDL_CONTROLLER_BUTTON_DPAD_DOWN, "B9", 1},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "B9", 2}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "B9", 2},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "B9", 1},  {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "B9", 0},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "B9", 0},  {SDL_CONTROLLER_BUTTON_DPAD_UP, "C9", 0},
    };
    for (const TStep& step : steps) {
        Press(step.button);
        EXPECT_EQ(game.playerName, step.name);
        EXPECT_EQ(NameCursor(), step.cursor);
    }
    EXPECT_STREQ(ShipLostPrompt(), "Press A to Retry");
    // The stick steps too, once per push.
    Lean(SDL_CONTROLLER_AXIS_LEFTY, -32768);
    Frames(5);
    Lean(SDL_CONTROLLER_AXIS_LEFTY, 0);
    Frames(1);
    EXPECT_EQ(game.playerName, "D9");
    Type("x");
    Frames(1);
    EXPECT_EQ(game.playerName, "D9X");
    EXPECT_EQ(NameCursor(), 3u) << "typing puts the cursor at the end";
    EXPECT_STREQ(ShipLostPrompt(), "Press ENTER to Retry");
    Press(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(game.state, STATE_TITLE);
    EXPECT_EQ(highScores.names[0], "D9X");
}

// The picker stops at the name's length limit: no new place past it, the cursor on the
// last letter.
TEST_F(GamepadTest, ThePickerKeepsToTheNameLimit) {
    game.shipsLeft = 0;
    game.score = 600;
    game.playerName = std::string(kNameLengthLimit, 'A');
    ResetNameEntry();
    for (std::size_t i = 0; i < kNameLengthLimit + 3; ++i) MoveNameCursor(1);
    EXPECT_EQ(NameCursor(), kNameLengthLimit - 1);
    PickNameLetter(1);
    EXPECT_EQ(game.playerName, std::string(kNameLengthLimit - 1, 'A') + "B");
    game.playerName.pop_back();
    PickNameLetter(1);
    EXPECT_EQ(game.playerName.size(), kNameLengthLimit);
    PickNameLetter(1);
    EXPECT_EQ(game.playerName.size(), kNameLengthLimit) << "a full name took another letter";
}

// The continue prompt names the device last used.
TEST_F(GamepadTest, ThePromptsNameTheDeviceLastUsed) {
    StartGame();
    QuietField();
    game.shipsLeft = 2;
    playField.shipList.First()->Destroy();
    Frames(2);
    ASSERT_EQ(game.state, STATE_SHIP_LOST);
    EXPECT_STREQ(ShipLostPrompt(), "Press Space to Continue");
    Lean(SDL_CONTROLLER_AXIS_LEFTY, 32767);
    Frames(2);
    EXPECT_STREQ(ShipLostPrompt(), "Press A to Continue");
    Lean(SDL_CONTROLLER_AXIS_LEFTY, 0);
    Tap(keys[TControl::Fire]);
    Frames(1);
    EXPECT_STREQ(ShipLostPrompt(), "Press Space to Continue");

    // The page's touch controls shown: its OK button is the pad's A there. The keyboard
    // used meanwhile (a phone's own keyboard) names its key.
    NoteTouchControlsShown(true);
    EXPECT_STREQ(ShipLostPrompt(), "Press Space to Continue");
    Lean(SDL_CONTROLLER_AXIS_LEFTY, 32767);
    Frames(2);
    EXPECT_STREQ(ShipLostPrompt(), "Tap OK to Continue");
    game.shipsLeft = 0;
    EXPECT_STREQ(ShipLostPrompt(), "Tap OK to Retry");
    NoteTouchControlsShown(false);
    EXPECT_STREQ(ShipLostPrompt(), "Press A to Retry");
    Lean(SDL_CONTROLLER_AXIS_LEFTY, 0);
}

// The property: from the title, play keys mashed on the keyboard and the pad (tapped,
// held, let go), with ships lost along the way, never end the program, and no screen moves
// or leaves unless a key pressed while it shows asks it to. The test answers each screen
// with its own key after letting go of everything.
TEST_F(GamepadTest, MashingPlayKeysNeverEndsTheGameNorMovesAMenu) {
    std::mt19937 random(0x5EED18);
    auto chance = [&random](int percent) { return static_cast<int>(random() % 100) < percent; };
    const int mashed[] = {keys[TControl::Thrust],
                          keys[TControl::ReverseThrust],
                          keys[TControl::RotateLeft],
                          keys[TControl::RotateRight],
                          keys[TControl::Fire],
                          keys[TControl::Shield],
                          VK_UP,
                          VK_DOWN,
                          VK_RETURN,
                          VK_SPACE,
                          VK_ESCAPE};
    const SDL_GameControllerButton buttons[] = {SDL_CONTROLLER_BUTTON_A,          SDL_CONTROLLER_BUTTON_B,
                                                SDL_CONTROLLER_BUTTON_X,          SDL_CONTROLLER_BUTTON_Y,
                                                SDL_CONTROLLER_BUTTON_BACK,       SDL_CONTROLLER_BUTTON_DPAD_UP,
                                                SDL_CONTROLLER_BUTTON_DPAD_DOWN,  SDL_CONTROLLER_BUTTON_DPAD_LEFT,
                                                SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER};
    std::vector<bool> keyHeld(std::size(mashed)), buttonHeld(std::size(buttons));
    auto letGoOfEverything = [&] {
        for (std::size_t i = 0; i < std::size(mashed); ++i) {
            if (keyHeld[i]) Release(mashed[i]);
            keyHeld[i] = false;
        }
        for (std::size_t i = 0; i < std::size(buttons); ++i) {
            if (buttonHeld[i]) Set(buttons[i], false);
            buttonHeld[i] = false;
        }
        Lean(SDL_CONTROLLER_AXIS_LEFTX, 0);
        Lean(SDL_CONTROLLER_AXIS_LEFTY, 0);
    };

    // A screen of its own that the test never opens (the options screen) would wait for keys
    // for ever: it is told to leave, and the run fails.
    SetPresentHook([] {
        if (!OptionsScreenIsOpen()) return;
        ADD_FAILURE() << "the options screen opened by itself";
        Tap(VK_ESCAPE);
    });
    int games = 0, menus = 0, shipsLost = 0;
    TScreen answered = TScreen::Playing;  // the screen the test last pressed a key for
    int frameOfAnswer = 0;
    for (int frame = 0; frame < 8000 && games < 6; ++frame) {
        const TScreen screen = ScreenNow();
        const int choice = game.menuChoice;
        bool pressed = false;  // whether the test pressed a key of this screen's for the frame
        switch (screen) {
            case TScreen::Playing:
                // The mash: keys and buttons tapped, held and let go at random; now and then
                // a ship is lost.
                for (std::size_t i = 0; i < std::size(mashed); ++i) {
                    if (chance(12)) Tap(mashed[i]);
                    if (chance(4)) {
                        keyHeld[i] = !keyHeld[i];
                        keyHeld[i] ? Hold(mashed[i]) : Release(mashed[i]);
                    }
                }
                for (std::size_t i = 0; i < std::size(buttons); ++i) {
                    if (chance(6)) {
                        buttonHeld[i] = !buttonHeld[i];
                        Set(buttons[i], buttonHeld[i]);
                    }
                }
                if (chance(5)) Lean(SDL_CONTROLLER_AXIS_LEFTY, static_cast<int>(random() % 65535) - 32767);
                if (chance(5)) Lean(SDL_CONTROLLER_AXIS_LEFTX, static_cast<int>(random() % 65535) - 32767);
                if (chance(1) && !playField.shipList.IsEmpty()) {
                    // A rock dropped on the ship: lost in the coming frame, unless shielded.
                    TAsteroid::Create(Trunc(playField.shipList.First()->x), Trunc(playField.shipList.First()->y), 3);
                }
                break;
            default:
                // Another screen: let go of everything, wait, then press its own key once.
                if (screen != answered) {
                    letGoOfEverything();
                    answered = screen;
                    // The game-over screen takes presses once it has been seen for a moment.
                    frameOfAnswer = frame + 3 + (screen == TScreen::GameOver ? kGameOverGuardFrames : 0);
                } else if (frame == frameOfAnswer) {
                    pressed = true;
                    if (screen == TScreen::Title && game.menuChoice != 1) {
                        // The in-game menu left Options highlighted: up to Start first.
                        Tap(VK_UP);
                        frameOfAnswer = frame + 3;
                    } else if (screen == TScreen::Title) {
                        Tap(VK_RETURN);
                        ++games;
                    } else if (screen == TScreen::GameMenu) {
                        ASSERT_EQ(game.menuChoice, 2) << "the in-game menu's highlight moved, frame " << frame;
                        Tap(VK_ESCAPE);
                        ++menus;
                    } else if (screen == TScreen::Continue) {
                        Tap(VK_SPACE);
                        ++shipsLost;
                    } else if (screen == TScreen::GameOver) {
                        Tap(VK_RETURN);
                    } else if (screen == TScreen::Paused) {
                        Tap(VK_PAUSE);
                    }
                }
                break;
        }
        Frames(1);
        ASSERT_FALSE(game.quit) << "the program would end, frame " << frame;
        const TScreen after = ScreenNow();
        if (screen != TScreen::Playing && !pressed) {
            ASSERT_EQ(after, screen) << "a screen was left without its own key, frame " << frame;
            ASSERT_EQ(game.menuChoice, choice) << "a menu's highlight moved without its own key, frame " << frame;
        }
        if (after != screen) answered = TScreen::Playing;
    }
    SetPresentHook(nullptr);
    letGoOfEverything();
    EXPECT_GE(games, 3);
    EXPECT_GE(menus, 10);
    EXPECT_GE(shipsLost, 3);
}

}  // namespace
