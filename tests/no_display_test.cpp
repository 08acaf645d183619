// The display on a Linux desktop with neither X nor Wayland to show it: SDL's drivers that
// show nothing count as no display unless asked for by name. (Not in the Windows build,
// whose own window system SDL always finds.)
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/display.h"
#include "tests/system_support.h"

namespace {

// With neither X nor Wayland, SDL would fall back on its own to a driver that shows
// nothing; that is no display. Named in SDL_VIDEODRIVER, the same drivers open, as every
// headless test relies on.
TEST(NoDisplay, DriversThatShowNothingCountOnlyWhenAskedForByName) {
    const TScopedEnvironment noDriver("SDL_VIDEODRIVER", std::nullopt), noX("DISPLAY", std::nullopt),
        noWayland("WAYLAND_DISPLAY", std::nullopt);
    if (OpenDisplay(800, 600, false)) {
        const std::string driver = SDL_GetCurrentVideoDriver();
        CloseDisplay();
        if (driver != "offscreen" && driver != "dummy" && driver != "evdev") {
            GTEST_SKIP() << "this machine shows pictures without X or Wayland, through " << driver;
        }
        FAIL() << "the display opened on SDL's " << driver << " driver, which shows nothing";
    }
    EXPECT_FALSE(DisplayIsOpen());
    EXPECT_NE(DisplayFailureReason().find("shows nothing"), std::string::npos)
        << "the reason given: " << DisplayFailureReason();

    for (const char* named : {"dummy", "offscreen"}) {
        SetEnvironmentForTest("SDL_VIDEODRIVER", named);
        EXPECT_TRUE(OpenDisplay(800, 600, false)) << named << ": " << SDL_GetError();
        EXPECT_EQ(DisplayFailureReason(), "");
        CloseDisplay();
    }
}

}  // namespace
