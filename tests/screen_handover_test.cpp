// A key acts only on the screen it was pressed for: presses a screen leaves unread are
// forgotten when another screen takes over, so play keys never steer a menu shown later,
// and the last ship's keys never reach the title. The title alone hands Pause, Escape and
// F2 on to the first playing frame.
#include <SDL.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "playfield/asteroid.h"
#include "playfield/missile.h"
#include "playfield/play_field.h"
#include "playfield/ship.h"
#include "records/options_screen.h"
#include "shell/frame.h"
#include "shell/screen_handover.h"
#include "shell/ship_lost_screen.h"
#include "shell/flow.h"
#include "state/game_values.h"
#include "tests/scenario.h"

namespace {

class ScreenHandOver : public GameScenario {
protected:
    // No test here opens the options screen: should a stray key open it, it is told to leave
    // (rather than wait for keys for ever) and the test fails.
    void SetUp() override {
        GameScenario::SetUp();
        SetPresentHook([] {
            if (!OptionsScreenIsOpen()) return;
            ADD_FAILURE() << "the options screen opened by itself";
            Tap(VK_ESCAPE);
        });
    }

    // In play with one still asteroid far off, so the level neither ends nor costs the ship.
    static void QuietGame() {
        StartGame();
        ClearField();
        TAsteroid::Create(60, 60, 3);
        playField.asteroidList.First()->dx = playField.asteroidList.First()->dy = 0;
    }
    // Each key tapped in a frame of its own.
    static void TapEachInAFrame(const std::vector<int>& keys) {
        for (const int key : keys) {
            Tap(key);
            Frames(1);
        }
    }
};

struct PlayKeysCase {
    const char* label;
    std::vector<int> keys;  // tapped in play, one a frame, long before Escape
};

void PrintTo(const PlayKeysCase& c, std::ostream* out) { *out << c.label; }

class PlayKeysAndTheGameMenu : public ScreenHandOver, public ::testing::WithParamInterface<PlayKeysCase> {};

// The in-game menu opens on Options, whatever was tapped in play before Escape, and stays
// open until a key pressed in it acts: a Down and an Enter left over from play would choose
// Exit Game and end the program.
TEST_P(PlayKeysAndTheGameMenu, OpensOnOptionsAndWaitsForItsOwnKeys) {
    QuietGame();
    TapEachInAFrame(GetParam().keys);
    Frames(120);  // two seconds of play
    ASSERT_EQ(game.state, STATE_PLAYING);
    Tap(VK_ESCAPE);
    Frames(1);
    ASSERT_EQ(game.state, STATE_GAME_MENU);
    EXPECT_EQ(game.menuChoice, 2);
    Frames(30);
    EXPECT_EQ(game.state, STATE_GAME_MENU);
    EXPECT_EQ(game.menuChoice, 2);
    EXPECT_FALSE(game.quit);

    Tap(VK_DOWN);  // a key pressed while the menu shows does act
    Frames(1);
    EXPECT_EQ(game.menuChoice, 3);
}

INSTANTIATE_TEST_SUITE_P(Keys, PlayKeysAndTheGameMenu,
                         ::testing::Values(PlayKeysCase{"ReverseThrust", {VK_DOWN}},
                                           PlayKeysCase{"DownThenEnter", {VK_DOWN, VK_RETURN}},
                                           PlayKeysCase{"UpUpEnter", {VK_UP, VK_UP, VK_RETURN}},
                                           PlayKeysCase{"EnterDownDown", {VK_RETURN, VK_DOWN, VK_DOWN}}),
                         [](const auto& info) { return std::string(info.param.label); });

// The menu's keys typed in the very frame Escape is read are play's, not the menu's.
TEST_F(ScreenHandOver, KeysTappedWithEscapeDoNotActInTheMenu) {
    QuietGame();
    Tap(VK_ESCAPE);
    Tap(VK_DOWN);
    Tap(VK_RETURN);
    Frames(3);
    EXPECT_EQ(game.state, STATE_GAME_MENU);
    EXPECT_EQ(game.menuChoice, 2);
    EXPECT_FALSE(game.quit);
}

// Still thrusting (Up held, Down tapped) as the last ship blows up, then Enter at the
// prompt: the title shows Start highlighted, and the next Enter starts a game.
TEST_F(ScreenHandOver, TheLastShipsKeysDoNotReachTheTitle) {
    QuietGame();
    game.shipsLeft = 1;
    Hold(VK_UP);
    Frames(5);
    Tap(VK_DOWN);
    Tap(VK_UP);
    shield.charge = 1;
    Hold(keys[TControl::Shield]);
    Frames(1);
    Release(keys[TControl::Shield]);
    ASSERT_EQ(game.state, STATE_SHIP_LOST);
    ASSERT_EQ(game.shipsLeft, 0);
    Tap(VK_DOWN);  // not read by the game-over screen
    Frames(kGameOverGuardFrames + 10);
    Tap(VK_RETURN);
    Frames(1);
    ASSERT_EQ(game.state, STATE_TITLE);
    Frames(30);
    EXPECT_EQ(game.menuChoice, 1);
    Release(VK_UP);
    Tap(VK_RETURN);
    Frames(1);
    EXPECT_EQ(game.state, STATE_PLAYING);
    EXPECT_FALSE(game.quit);
}

struct CarriedCase {
    const char* label;
    int key;                // tapped on the title, before Start
    TGameState firstState;  // the state after the first playing frame
    bool screenshot;        // whether a screenshot was written
    bool missile;           // whether a missile flies
};

void PrintTo(const CarriedCase& c, std::ostream* out) { *out << c.label; }

class TitleIntoPlay : public ScreenHandOver, public ::testing::WithParamInterface<CarriedCase> {};

// Pause, Escape and F2 hit on the title act in the first playing frame, as the game has
// always done; any other key hit there (Fire, Space) is forgotten.
TEST_P(TitleIntoPlay, HandsOnPauseEscapeAndF2Only) {
    const CarriedCase& c = GetParam();
    Tap(c.key == 0 ? keys[TControl::Fire] : c.key);
    Frames(1);
    ASSERT_EQ(game.state, STATE_TITLE);
    StartGame();
    ASSERT_EQ(game.state, STATE_PLAYING);
    playField.missileList.Clear();
    Frames(1);
    EXPECT_EQ(game.state, c.firstState);
    EXPECT_EQ(!std::filesystem::is_empty(folder), c.screenshot);
    EXPECT_EQ(!playField.missileList.IsEmpty(), c.missile);
}

INSTANTIATE_TEST_SUITE_P(Keys, TitleIntoPlay,
                         ::testing::Values(CarriedCase{"Pause", VK_PAUSE, STATE_PAUSED, false, false},
                                           CarriedCase{"Escape", VK_ESCAPE, STATE_GAME_MENU, false, false},
                                           CarriedCase{"F2", VK_F2, STATE_PLAYING, true, false},
                                           CarriedCase{"Fire", 0, STATE_PLAYING, false, false},
                                           CarriedCase{"Space", VK_SPACE, STATE_PLAYING, false, false}),
                         [](const auto& info) { return std::string(info.param.label); });

// A key held down as a prompt opens does nothing until it is let go and pressed again.
TEST_F(ScreenHandOver, AKeyHeldAsThePromptOpensActsOnlyWhenPressedAgain) {
    for (const bool gameOver : {false, true}) {
        SCOPED_TRACE(gameOver ? "game over, Enter" : "continue, Space");
        ResetAsStartUp();
        QuietGame();
        const int key = gameOver ? VK_RETURN : VK_SPACE;
        game.shipsLeft = gameOver ? 1 : 2;
        Hold(key);
        Frames(2);
        shield.charge = 1;  // the shield overheats: the ship is lost in the next frame
        Hold(keys[TControl::Shield]);
        Frames(20);
        Release(keys[TControl::Shield]);
        ASSERT_EQ(game.state, STATE_SHIP_LOST);
        Release(key);
        Frames(gameOver ? kGameOverGuardFrames : 5);
        ASSERT_EQ(game.state, STATE_SHIP_LOST);
        Tap(key);
        Frames(1);
        EXPECT_EQ(game.state, gameOver ? STATE_TITLE : STATE_PLAYING);
    }
}

// A key as the system sends it: down (the first press, or one of its auto-repeats while it
// is held) with the text it types, or up.
void SendKeyDown(SDL_Scancode key, bool repeat, const char* typed) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = key;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strncpy(text.text.text, typed, sizeof text.text.text - 1);
    ASSERT_EQ(SDL_PushEvent(&text), 1) << SDL_GetError();
}
void SendKeyUp(SDL_Scancode key) {
    SDL_Event event{};
    event.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    event.key.keysym.scancode = key;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// The shield on a letter key (the options screen takes any key), held as the last ship
// overheats: the key's auto-repeat goes on sending its letter as typed text long after the
// name entry opened, and none of it is the name. Let go and pressed again, the key types,
// and then its own auto-repeat does too.
TEST_F(ScreenHandOver, ALetterKeyHeldFromPlayTypesNothingIntoTheNameUntilPressedAgain) {
    keys[TControl::Shield] = 'S';
    QuietGame();
    game.shipsLeft = 1;
    game.score = 600;   // a high score: the name is asked for
    shield.charge = 1;  // the shield overheats as soon as it is on
    SendKeyDown(SDL_SCANCODE_S, false, "s");
    // Held on: the system's auto-repeat, a press a frame.
    for (int frame = 0; frame < 10 && game.state != STATE_SHIP_LOST; ++frame) {
        Frames(1);
        SendKeyDown(SDL_SCANCODE_S, true, "s");
    }
    ASSERT_EQ(game.state, STATE_SHIP_LOST);
    ASSERT_TRUE(NameEntryShown());
    // A second more than the game-over screen waits before it takes presses.
    for (int frame = 0; frame < kGameOverGuardFrames + 60; ++frame) {
        Frames(1);
        SendKeyDown(SDL_SCANCODE_S, true, "s");
    }
    Frames(2);
    EXPECT_EQ(game.playerName, "") << "the held key's auto-repeat typed into the name";

    SendKeyUp(SDL_SCANCODE_S);
    Frames(2);
    SendKeyDown(SDL_SCANCODE_S, false, "s");
    Frames(2);
    EXPECT_EQ(game.playerName, "S") << "the key pressed again typed nothing";
    SendKeyDown(SDL_SCANCODE_S, true, "s");
    Frames(2);
    SendKeyUp(SDL_SCANCODE_S);
    Frames(2);
    EXPECT_EQ(game.playerName, "SS") << "the auto-repeat of a key pressed in the name entry typed nothing";
}

// The options screen takes nothing pressed before it opened and leaves nothing behind.
TEST_F(ScreenHandOver, TheOptionsScreenOpensAndClosesWithCleanKeys) {
    EXPECT_EQ(ScreenNow(), TScreen::Title);
    Tap(VK_ESCAPE);
    Tap(keys[TControl::Fire]);
    ASSERT_TRUE(HandOverKeysTo(TScreen::Options));
    EXPECT_EQ(KeyHit(VK_ESCAPE) + KeyHit(keys[TControl::Fire]), 0);
    EXPECT_FALSE(HandOverKeysTo(TScreen::Options));
    Tap(VK_DOWN);
    EXPECT_FALSE(HandOverKeysTo(TScreen::Options)) << "the same screen keeps its keys";
    EXPECT_EQ(KeyHit(VK_DOWN), 1);
}

}  // namespace
