// Presses that must not act later: those pending when the options screen opens from the
// title, those made as it is left (toward the title or back into play), and those pending
// or held when the window loses or gains the focus.
#include <SDL.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>

#include "platform/keyboard.h"
#include "playfield/asteroid.h"
#include "playfield/missile.h"
#include "playfield/play_field.h"
#include "playfield/ship.h"
#include "records/options_screen.h"
#include "shell/frame.h"
#include "records/high_scores.h"
#include "records/options.h"
#include "shell/reset.h"
#include "state/game_values.h"
#include "shell/hud.h"
#include "shell/ship_lost_screen.h"
#include "tests/scenario.h"

namespace {

// What the options screen did in the visit a menu's frame opened.
struct TOptionsVisit {
    int framesShown = 0;   // frames of the options screen itself
    int rowAtLeaving = 0;  // the highlighted row in its last frame
};

class KeyFlush : public GameScenario {
protected:
    // Runs the menu's frame that opens the options screen, then the screen's frames until it
    // is left; `script` acts at the end of the given options frame (0 first), after that
    // frame's keys were read. A screen still open long after the script is told to leave, so
    // a fault cannot hang the run.
    static TOptionsVisit VisitOptionsFromTheMenu(const std::map<int, std::function<void()>>& script) {
        Frames(1);
        int frame = 0;
        TOptionsVisit visit;
        SetPresentHook([&] {
            visit.rowAtLeaving = optionsScreen.row;
            if (const auto action = script.find(frame); action != script.end()) action->second();
            if (frame > 30) Tap(VK_ESCAPE);
            ++frame;
        });
        while (OptionsScreenIsOpen() && frame < 100) Frames(1);
        SetPresentHook(nullptr);
        visit.framesShown = frame;
        return visit;
    }

    // Runs `count` frames; returns in how many of them the options screen showed (it is
    // told to leave at once, so one press cannot count twice).
    static int OptionsFramesIn(int count) {
        int shown = 0;
        SetPresentHook([&] {
            if (OptionsScreenIsOpen()) {
                ++shown;
                Tap(VK_ESCAPE);
            }
        });
        Frames(count);
        SetPresentHook(nullptr);
        return shown;
    }

    // In play with a still asteroid far off, so the level neither ends nor costs the ship.
    static void QuietGame() {
        StartGame();
        ClearField();
        TAsteroid::Create(60, 60, 3);
        playField.asteroidList.First()->dx = playField.asteroidList.First()->dy = 0;
    }
    static std::size_t Missiles() { return playField.missileList.Count(); }
};

// The title forgets every pending press before it opens the options screen: an Escape
// would close it at once, a Down would move its highlight. The screen forgets the presses of
// its last frame as it closes: an Enter would open it again from the title, a Down would
// move the title's highlight to Exit, and the two together would quit the game.
TEST_F(KeyFlush, TheOptionsScreenOpenedFromTheTitleNeitherTakesNorLeavesPresses) {
    for (const int pending : {VK_ESCAPE, VK_DOWN, VK_UP}) {
        SCOPED_TRACE("pending key " + std::to_string(pending));
        ResetAsStartUp();
        game.menuChoice = 2;  // Options
        Tap(pending);
        Tap(VK_RETURN);
        const TOptionsVisit visit = VisitOptionsFromTheMenu({
            {2,
             [] {
                 Tap(VK_ESCAPE);  // read in frame 3, which is the last
                 // Pressed while frame 3 shows: its event pump takes them.
                 PressOnKeyboard(SDL_SCANCODE_RETURN);
                 PressOnKeyboard(SDL_SCANCODE_DOWN);
                 PressOnKeyboard(SDL_SCANCODE_LCTRL);
             }},
        });
        EXPECT_EQ(visit.framesShown, 4) << "the screen did not stay until its own Escape";
        EXPECT_EQ(visit.rowAtLeaving, 1) << "a press from the title moved the highlight";
        EXPECT_EQ(game.state, STATE_TITLE);
        EXPECT_EQ(game.menuChoice, 2);
        EXPECT_EQ(OptionsFramesIn(3), 0) << "the options screen opened again";
        EXPECT_EQ(game.menuChoice, 2);
        EXPECT_FALSE(game.quit);
    }
    game.quit = false;
}

// From the in-game menu, Escape and Enter on Options in one frame: the menu takes the
// Escape (play will resume) and the options screen still runs until it is left; the
// presses of its last frame, and a fire press made in the menu, do not act in play.
TEST_F(KeyFlush, TheOptionsScreenOpenedFromTheGameMenuHandsNoPressesBackToPlay) {
    QuietGame();
    Tap(VK_ESCAPE);
    Frames(1);
    ASSERT_EQ(game.state, STATE_GAME_MENU);
    ASSERT_EQ(game.menuChoice, 2);
    Tap(keys[TControl::Fire]);  // not read by the menu: pending into the options screen
    Tap(VK_ESCAPE);
    Tap(VK_RETURN);
    const TOptionsVisit visit = VisitOptionsFromTheMenu({
        {2,
         [] {
             Tap(VK_ESCAPE);
             // Pressed while the last frame shows: its event pump takes them.
             PressOnKeyboard(SDL_SCANCODE_ESCAPE);
             PressOnKeyboard(SDL_SCANCODE_PAUSE);
             PressOnKeyboard(SDL_SCANCODE_LCTRL);
         }},
    });
    EXPECT_EQ(visit.framesShown, 4);
    EXPECT_EQ(game.state, STATE_PLAYING);
    EXPECT_EQ(OptionsFramesIn(20), 0);
    EXPECT_EQ(game.state, STATE_PLAYING) << "an Escape or Pause from the options screen acted in play";
    EXPECT_EQ(Missiles(), 0u) << "a fire press from before acted in play";
    EXPECT_EQ(SoundsPlayed("res/shot.wav"), 0);
}

void PushWindowEvent(SDL_WindowEventID id) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = static_cast<Uint8>(id);
    SDL_PushEvent(&event);
}

struct FocusCase {
    const char* label;
    int event;  // 0: none, for contrast; else the window event
};

void PrintTo(const FocusCase& c, std::ostream* out) { *out << c.label; }

class FocusFlush : public KeyFlush, public ::testing::WithParamInterface<FocusCase> {
protected:
    // The frame in which the window event arrives (it is read at the frame's end).
    void FrameWithTheEvent() {
        if (GetParam().event != 0) PushWindowEvent(static_cast<SDL_WindowEventID>(GetParam().event));
        Frames(1);
    }
    bool Flushed() const { return GetParam().event != 0; }
};

// An Escape left pending on the title opens the in-game menu in the first frame of play,
// unless the focus changed in between.
TEST_P(FocusFlush, AnEscapePendingOnTheTitle) {
    Tap(VK_ESCAPE);
    FrameWithTheEvent();
    ASSERT_EQ(game.state, STATE_TITLE);
    StartGame();
    Frames(1);
    EXPECT_EQ(game.state, Flushed() ? STATE_PLAYING : STATE_GAME_MENU);
}

// A fire press made in the in-game menu never fires on the way back into play: the menu
// does not read it, and play takes no press made for another screen.
TEST_P(FocusFlush, AFirePressPendingInTheGameMenu) {
    QuietGame();
    Tap(VK_ESCAPE);
    Frames(1);
    ASSERT_EQ(game.state, STATE_GAME_MENU);
    Tap(keys[TControl::Fire]);
    FrameWithTheEvent();
    ASSERT_EQ(game.state, STATE_GAME_MENU);
    Tap(VK_ESCAPE);
    Frames(2);
    ASSERT_EQ(game.state, STATE_PLAYING);
    EXPECT_EQ(Missiles(), 0u);
}

// A turn key held when the focus changes is let go: whatever happens to the key while
// another program has the keyboard, the ship must not go on turning by itself.
TEST_P(FocusFlush, ATurnKeyHeldInPlay) {
    QuietGame();
    Hold(keys[TControl::RotateRight]);
    Frames(5);
    FrameWithTheEvent();
    if (game.state == STATE_PAUSED) {  // losing the focus pauses
        Tap(VK_PAUSE);
        Frames(1);
    }
    ASSERT_EQ(game.state, STATE_PLAYING);
    Frames(30);  // long enough for a released turn to die down
    const float rotation = playField.shipList.First()->rotation;
    Frames(1);
    EXPECT_EQ(playField.shipList.First()->rotation != rotation, !Flushed());
    Release(keys[TControl::RotateRight]);
}

INSTANTIATE_TEST_SUITE_P(Window, FocusFlush,
                         ::testing::Values(FocusCase{"NoFocusChange", 0},
                                           FocusCase{"FocusGained", SDL_WINDOWEVENT_FOCUS_GAINED},
                                           FocusCase{"FocusLost", SDL_WINDOWEVENT_FOCUS_LOST}),
                         [](const ::testing::TestParamInfo<FocusCase>& info) { return std::string(info.param.label); });

}  // namespace
