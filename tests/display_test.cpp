// The display under SDL's dummy video driver: the window opens with the canvas, key and
// focus events reach the key table, close requests are ignored, and presenting is paced.
#include "platform/display.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/image.h"
#include "platform/keyboard.h"

namespace {

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        UseManualClock(5000);
        SetWindowTitle("Vorrakai");
        ASSERT_TRUE(OpenDisplay(800, 600, false)) << SDL_GetError();
    }
    void TearDown() override {
        CloseDisplay();
        UseRealClock();
        FlushKeys();
    }

    static void Push(Uint32 type, SDL_Scancode scancode, bool repeat = false) {
        SDL_Event event{};
        event.type = type;
        event.key.keysym.scancode = scancode;
        event.key.repeat = repeat ? 1 : 0;
        SDL_PushEvent(&event);
    }
    static void PushWindowEvent(Uint8 what) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = what;
        SDL_PushEvent(&event);
    }
};

// The environment variables named, unset for the test's life and put back afterwards.
class TUnsetEnvironment {
public:
    explicit TUnsetEnvironment(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            const char* value = std::getenv(name);
            saved_.push_back({name, value != nullptr, value ? value : ""});
            unsetenv(name);
        }
    }
    ~TUnsetEnvironment() {
        for (const TSaved& entry : saved_) {
            if (entry.wasSet) {
                setenv(entry.name.c_str(), entry.value.c_str(), 1);
            } else {
                unsetenv(entry.name.c_str());
            }
        }
    }
    TUnsetEnvironment(const TUnsetEnvironment&) = delete;
    TUnsetEnvironment& operator=(const TUnsetEnvironment&) = delete;

private:
    struct TSaved {
        std::string name;
        bool wasSet;
        std::string value;
    };
    std::vector<TSaved> saved_;
};

// With neither X nor Wayland, SDL would fall back on its own to a driver that shows
// nothing; that is no display. Named in SDL_VIDEODRIVER, the same drivers open, as every
// headless test relies on.
TEST(NoDisplay, DriversThatShowNothingCountOnlyWhenAskedForByName) {
    const TUnsetEnvironment unset({"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"});
    if (OpenDisplay(800, 600, false)) {
        const std::string driver = SDL_GetCurrentVideoDriver();
        CloseDisplay();
        if (driver != "offscreen" && driver != "dummy" && driver != "evdev") {
            GTEST_SKIP() << "this machine shows pictures without X or Wayland, through " << driver;
        }
        FAIL() << "the display opened on SDL's " << driver << " driver, which shows nothing";
    }
    EXPECT_FALSE(DisplayIsOpen());

    for (const char* named : {"dummy", "offscreen"}) {
        setenv("SDL_VIDEODRIVER", named, 1);
        EXPECT_TRUE(OpenDisplay(800, 600, false)) << named << ": " << SDL_GetError();
        CloseDisplay();
    }
}

TEST_F(DisplayTest, OpensWithACanvasOfItsSizeAndTheDrawingStateReset) {
    EXPECT_TRUE(DisplayIsOpen());
    EXPECT_EQ(GraphicsWidth(), 800);
    EXPECT_EQ(GraphicsHeight(), 600);
    EXPECT_EQ(DrawState().blend, TBlend::Masked);
    EXPECT_EQ(DrawState().defaultImageFlags, IMAGE_MASKED | IMAGE_FILTERED);
}

TEST_F(DisplayTest, KeyEventsCountOncePerPressAndFocusChangesForgetThem) {
    Push(SDL_KEYDOWN, SDL_SCANCODE_LCTRL);
    Push(SDL_KEYDOWN, SDL_SCANCODE_LCTRL, true);  // auto-repeat
    Push(SDL_KEYDOWN, SDL_SCANCODE_UP);
    Push(SDL_KEYUP, SDL_SCANCODE_LCTRL);
    PollSystem();
    EXPECT_EQ(KeyHit(VK_LCONTROL), 1);
    EXPECT_FALSE(KeyDown(VK_LCONTROL));
    EXPECT_TRUE(KeyDown(VK_UP));

    Push(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PollSystem();
    EXPECT_EQ(KeyHit(VK_SPACE), 0);
    EXPECT_FALSE(KeyDown(VK_UP));
}

TEST_F(DisplayTest, CloseRequestsAreIgnored) {
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    Flip();
    EXPECT_TRUE(DisplayIsOpen());
}

TEST_F(DisplayTest, SixtyFramesTakeOneSecondAndALateFrameIsNotMadeUp) {
    Flip();  // the schedule starts here
    const int start = Millisecs();
    for (int frame = 0; frame < 60; ++frame) Flip();
    EXPECT_EQ(Millisecs() - start, 1000);
    AdvanceManualClock(100);  // a slow frame
    const int late = Millisecs();
    Flip();
    EXPECT_EQ(Millisecs(), late);  // shown at once
    Flip();
    EXPECT_GE(Millisecs() - late, 16);
    EXPECT_LE(Millisecs() - late, 17);
}

}  // namespace
