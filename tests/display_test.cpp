// The display under SDL's dummy video driver: the window opens with the canvas, key and
// focus events reach the key table, close requests are ignored, and presenting is paced.
#include "platform/display.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/image.h"
#include "platform/keyboard.h"
#include "tests/system_support.h"

namespace {

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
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

// A display that cannot be opened says why, in SDL's words: here a driver that does not
// exist.
TEST(NoDisplay, AFailureSaysSdlsReason) {
    const TScopedEnvironment driver("SDL_VIDEODRIVER", "no-such-driver");
    EXPECT_FALSE(OpenDisplay(800, 600, false));
    EXPECT_FALSE(DisplayIsOpen());
    EXPECT_NE(DisplayFailureReason().find("no-such-driver"), std::string::npos)
        << "the reason given: " << DisplayFailureReason();
}

TEST_F(DisplayTest, OpensWithACanvasOfItsSizeAndTheDrawingStateReset) {
    EXPECT_TRUE(DisplayIsOpen());
    EXPECT_EQ(CanvasWidth(), 800);
    EXPECT_EQ(CanvasHeight(), 600);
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
    PresentFrame();
    EXPECT_TRUE(DisplayIsOpen());
}

TEST_F(DisplayTest, SixtyFramesTakeOneSecondAndALateFrameIsNotMadeUp) {
    PresentFrame();  // the schedule starts here
    const int start = ElapsedMilliseconds();
    for (int frame = 0; frame < 60; ++frame) PresentFrame();
    EXPECT_EQ(ElapsedMilliseconds() - start, 1000);
    AdvanceManualClock(100);  // a slow frame
    const int late = ElapsedMilliseconds();
    PresentFrame();
    EXPECT_EQ(ElapsedMilliseconds(), late);  // shown at once
    PresentFrame();
    EXPECT_GE(ElapsedMilliseconds() - late, 16);
    EXPECT_LE(ElapsedMilliseconds() - late, 17);
}

TEST(FitPicture, ScalesEvenlyToTheLargestFitCentredAndOneToOneAtTheCanvasSize) {
    const struct {
        int outputWidth, outputHeight;
        TPictureRect expected;
    } cases[] = {
        {800, 600, {0, 0, 800, 600}},      // copied 1:1
        {1600, 1200, {0, 0, 1600, 1200}},  // twice
        {1024, 768, {0, 0, 1024, 768}},    // the same shape, not a whole multiple
        {1000, 600, {100, 0, 800, 600}},   // wider: bars left and right
        {1920, 1080, {240, 0, 1440, 1080}},
        {800, 900, {0, 150, 800, 600}},  // taller: bars above and below
        {1280, 1024, {0, 32, 1280, 960}},
        {801, 601, {0, 0, 801, 600}},  // the width limits by less than a pixel
        {0, 600, {0, 0, 0, 0}},
        {800, -1, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const TPictureRect got = FitPicture(c.outputWidth, c.outputHeight, 800, 600);
        EXPECT_EQ(got.x, c.expected.x) << c.outputWidth << "x" << c.outputHeight;
        EXPECT_EQ(got.y, c.expected.y) << c.outputWidth << "x" << c.outputHeight;
        EXPECT_EQ(got.width, c.expected.width) << c.outputWidth << "x" << c.outputHeight;
        EXPECT_EQ(got.height, c.expected.height) << c.outputWidth << "x" << c.outputHeight;
    }
}

TEST(WindowScaleFor, WholeMultiplesOnlyOnDenseScreensAndOnlyWhatFits) {
    const struct {
        float dotsPerInch;
        int usableWidth, usableHeight;
        int expected;
    } cases[] = {
        {96, 3840, 2160, 1},                         // an ordinary density keeps 800 × 600, however large the desktop
        {0, 3840, 2160, 1},                          // no density reported
        {120, 3840, 2160, 1}, {192, 3840, 2110, 3},  // 2400 × 1800 fits under a panel
        {192, 2560, 1400, 2}, {192, 1600, 1199, 1},  // one pixel short of twice
        {288, 700, 500, 1},                          // smaller than the canvas: never below 1
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowScaleFor(c.dotsPerInch, c.usableWidth, c.usableHeight, 800, 600), c.expected)
            << c.dotsPerInch << " dpi, " << c.usableWidth << "x" << c.usableHeight;
}

// White canvas: after each resize the window shows it scaled and centred, black around it.
TEST_F(DisplayTest, APictureFollowsTheWindowsRealSizeWithBlackBars) {
    SetColor(255, 255, 255);
    SetAlpha(1.0f);
    DrawRect(0, 0, 800, 600);
    const struct {
        int width, height;
        int left, top;  // the picture's corner: everything outside it is black
    } cases[] = {
        {800, 600, 0, 0}, {1600, 1200, 0, 0}, {1000, 600, 100, 0}, {800, 800, 0, 100}, {1200, 700, 133, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        SetDisplayWindowSize(c.width, c.height);
        PresentFrame();
        std::vector<std::uint32_t> pixels;
        int width = 0, height = 0;
        ASSERT_TRUE(ReadDisplayPixels(pixels, width, height)) << SDL_GetError();
        ASSERT_EQ(width, c.width);
        ASSERT_EQ(height, c.height);
        int wrong = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const bool inside = x >= c.left && x < width - c.left && y >= c.top && y < height - c.top;
                const std::uint32_t rgb = pixels[static_cast<std::size_t>(y) * width + x] & 0xFFFFFFu;
                // Smoothing may soften the picture's outermost pixels, not more.
                const bool edge = x == c.left || x == width - c.left - 1 || y == c.top || y == height - c.top - 1;
                if (!edge && rgb != (inside ? 0xFFFFFFu : 0u)) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(DisplayTest, LosingTheFocusIsReportedOnce) {
    EXPECT_FALSE(TakeFocusLost());
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    PollSystem();
    EXPECT_FALSE(TakeFocusLost());
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PollSystem();
    EXPECT_TRUE(TakeFocusLost());
    EXPECT_FALSE(TakeFocusLost());
}

}  // namespace
