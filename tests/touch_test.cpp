// The touch screen's taps, as the browser's page hands them over: a tap on an item of the
// title or the in-game menu chooses it, a tap on a row of the options screen acts there as
// ENTER would, and a tap beside every item does nothing. The page's own part (which touch
// is a tap, where the field is) is tested in the browser (tests/web/).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/gamepad.h"
#include "platform/keyboard.h"
#include "platform/touch.h"
#include "records/options.h"
#include "records/options_screen.h"
#include "shell/flow.h"
#include "shell/reset.h"
#include "state/game_values.h"
#include "tests/scenario.h"
#include "tests/test_support.h"

namespace {

class TouchTest : public GameScenario {
protected:
    void TearDown() override {
        SetTouchPad(0, 0.0f, 0.0f);
        NoteTouchControlsShown(false);
        ResetGameGlobals();
        GameScenario::TearDown();
    }

    // A tap at (x, y) of the field, then frames enough for the highlight to walk to any
    // item and choose it.
    static void TapAt(int x, int y, int frames = 15) {
        NoteTap(x, y);
        Frames(frames);
    }
    // The page's Back button, pressed and let go.
    static void PressTouchBack() {
        SetTouchPad(1u << static_cast<unsigned>(TPadButton::Back), 0.0f, 0.0f);
        Frames(1);
        SetTouchPad(0, 0.0f, 0.0f);
        Frames(2);
    }
};

TEST_F(TouchTest, ATapOnAMenuItemChoosesItAndATapBesideThemDoesNothing) {
    struct TCase {
        const char* what;
        bool fromPlay;  // the in-game menu, opened with Escape in play; else the title
        int x, y;
        TGameState after;
    };
    const TCase cases[] = {
        {"title: Start", false, 400, 215, STATE_PLAYING},
        {"title: Options, at its right end", false, 540, 265, STATE_OPTIONS},
        {"title: below the last item", false, 400, 420, STATE_TITLE},
        {"title: far left of Start", false, 100, 215, STATE_TITLE},
        {"in-game menu: Cancel", true, 400, 365, STATE_PLAYING},
        {"in-game menu: Options", true, 400, 265, STATE_OPTIONS},
        {"in-game menu: above the items", true, 400, 150, STATE_GAME_MENU},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.what);
        ResetGameGlobals();
        Frames(2);
        ASSERT_EQ(game.state, STATE_TITLE);
        if (test.fromPlay) {
            StartGame();
            ClearField();
            Tap(VK_ESCAPE);
            Frames(2);
            ASSERT_EQ(game.state, STATE_GAME_MENU);
        }
        const int choiceBefore = game.menuChoice;
        TapAt(test.x, test.y);
        EXPECT_EQ(game.state, test.after);
        if (test.after == STATE_TITLE || test.after == STATE_GAME_MENU) {
            EXPECT_EQ(game.menuChoice, choiceBefore) << "a tap on no item moved the highlight";
        }
        if (game.state == STATE_OPTIONS) {
            Tap(VK_ESCAPE);
            Frames(2);
        }
    }
}

// The options screen opened by a tap, and worked by taps alone: the window/full-screen row
// switched by a tap and a tap again, a key row that waits for a key left with the page's
// Back (no tap gives it a key), Defaults, Save and Exit.
TEST_F(TouchTest, TheOptionsScreenIsWorkedByTaps) {
    Frames(2);
    TapAt(400, 265);  // Options
    ASSERT_EQ(game.state, STATE_OPTIONS);
    const std::int32_t screenBefore = options.editScreen;

    TapAt(300, 205);  // the Screen row: chosen, it waits for an arrow
    EXPECT_EQ(optionsScreen.row, 1);
    EXPECT_TRUE(OptionsScreenWaitsForArrow());
    TapAt(560, 205, 3);  // on it again, over its value: switched
    EXPECT_FALSE(optionsScreen.capturing);
    EXPECT_EQ(options.editScreen, 1 - screenBefore) << "a second tap did not switch the screen setting";

    TapAt(250, 285);  // Reverse Thrust: waits for its key
    EXPECT_EQ(optionsScreen.row, 5);
    EXPECT_TRUE(OptionsScreenWaitsForKey());
    const std::int32_t reverseBefore = options.editKeys[TControl::ReverseThrust];
    TapAt(600, 455, 3);  // Exit, while the row waits: taken by nothing
    EXPECT_TRUE(OptionsScreenWaitsForKey()) << "a tap ended the wait for a key";
    EXPECT_EQ(game.state, STATE_OPTIONS);
    PressTouchBack();
    EXPECT_FALSE(optionsScreen.capturing);
    EXPECT_EQ(options.editKeys[TControl::ReverseThrust], reverseBefore);

    options.editKeys[TControl::Fire] = 'Q';
    TapAt(380, 455);  // Defaults
    EXPECT_EQ(optionsScreen.row, 9);
    EXPECT_NE(options.editKeys[TControl::Fire], 'Q') << "a tap on Defaults did not restore the defaults";

    // (Defaults put the window back.)
    options.editScreen = 1 - options.editScreen;
    TapAt(200, 440);  // Save, a little above its highlight
    EXPECT_EQ(optionsScreen.row, 8);
    EXPECT_EQ(SettingsReadFrom(ReadFileBytes(folder + "/game.opt")), SettingsOf(options.editScreen, options.editKeys))
        << "a tap on Save did not write game.opt";

    TapAt(700, 330, 5);  // beside every row: nothing
    EXPECT_EQ(optionsScreen.row, 8);
    EXPECT_EQ(game.state, STATE_OPTIONS);

    TapAt(600, 460);  // Exit
    EXPECT_EQ(game.state, STATE_TITLE);
}

}  // namespace
