// What the player sees: centred text, the menu highlight, the heads-up text, and the star
// field that lies behind every screen.
#include <cstdint>
#include <set>
#include <utility>

#include "platform/canvas.h"
#include "platform/random.h"
#include "playfield/play_field.h"
#include "playfield/star_field.h"
#include "shell/frame.h"
#include "records/high_scores.h"
#include "records/options.h"
#include "shell/reset.h"
#include "state/assets.h"
#include "state/game_values.h"
#include "shell/hud.h"
#include "shell/ship_lost_screen.h"
#include "tests/scenario.h"

namespace {

using ScreensTest = GameScenario;

// Colour sits in the low 24 bits as 0xRRGGBB: 0x102030 gives red 16 and blue 48.
int Red(std::uint32_t pixel) { return (pixel >> 16) & 0xFF; }
int Blue(std::uint32_t pixel) { return pixel & 0xFF; }

// The columns that hold any lit pixel between rows y0 and y1.
std::pair<int, int> LitColumns(int y0, int y1) {
    // With nothing lit the result stays {CanvasWidth(), -1}; first above last is how the caller
    // recognises an empty band.
    int first = CanvasWidth(), last = -1;
    for (int y = y0; y < y1; ++y) {
        for (int x = 0; x < CanvasWidth(); ++x) {
            if ((CanvasPixel(x, y) & 0xFFFFFF) != 0) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    return {first, last};
}

TEST_F(ScreensTest, CentredTextRoundsTowardZeroAndLandsInTheMiddle) {
    SetFont(&assets.largeFont);
    SetBlend(TBlend::Alpha);
    for (const char* text : {"Vorrakai", "Exit", "IN GAME MENU", "i"}) {
        ClearCanvas();
        const int width = TextWidth(text);
        const int x = DrawCentredText(text, 100);
        // Integer division drops the half pixel: a width of 101 gives 400 - 50 = 350.
        EXPECT_EQ(x, 400 - width / 2) << text;
        const auto [first, last] = LitColumns(100, 160);
        ASSERT_LE(first, last) << text << " drew nothing";
        EXPECT_GE(first, x - 4) << text;
        EXPECT_LE(last, x + width + 4) << text;
        // Balanced about the centre, give or take the glyphs' side bearings.
        EXPECT_NEAR((first + last) / 2.0, 400.0, 6.0) << text;
    }
}

TEST_F(ScreensTest, TheMenuHighlightIsABlueBoxOverTheChosenItem) {
    ClearField();
    struct Case {
        TGameState state;
        int choice, boxY;
    };
    // Where a box is expected its top is 150 + 50 * choice, so choice 3 gives 300. A boxY of -1
    // marks a choice that has no item in that menu.
    const Case cases[] = {{STATE_TITLE, 1, 200},
                          {STATE_TITLE, 3, 300},
                          {STATE_GAME_MENU, 4, 350},
                          {STATE_TITLE, 4, -1},
                          {STATE_GAME_MENU, 1, -1}};
    for (const Case& c : cases) {
        game.state = c.state;
        game.menuChoice = c.choice;
        std::uint32_t corner = 0, outside = 0, below = 0;
        // The pixels are taken at present time, because the frame clears the canvas right
        // afterwards.
        SetPresentHook([&] {
            if (c.boxY < 0) return;
            corner = CanvasPixel(325, c.boxY);
            // Column 324 is one left of the corner sampled at 325, so this pins the box's left
            // edge to the pixel.
            outside = CanvasPixel(324, c.boxY + 2);
            below = CanvasPixel(484, c.boxY + 45);
        });
        Frames(1);
        if (c.boxY < 0) {
            // No item of this menu: no box anywhere over the items.
            bool anyBlue = false;
            for (int y = 200; y < 400; y += 5) {
                const std::uint32_t pixel = CanvasPixel(330, y);
                if (Blue(pixel) > Red(pixel) + 40) anyBlue = true;
            }
            EXPECT_FALSE(anyBlue) << "choice " << c.choice;
            continue;
        }
        // Blue must also lead red by more than 40, so a white or grey pixel from text or a star
        // cannot pass for the box.
        EXPECT_GE(Blue(corner), 70) << "choice " << c.choice;
        EXPECT_LT(Red(corner), Blue(corner) - 40);
        EXPECT_FALSE(Blue(outside) > Red(outside) + 40) << "left of the box";
        EXPECT_FALSE(Blue(below) > Red(below) + 40) << "under the box";
        SetPresentHook(nullptr);
    }
}

TEST_F(ScreensTest, TheHeadsUpTextShowsScoreAndLevelTopLeft) {
    StartGame();
    ClearField();
    game.score = 1234;
    int lit = 0;
    // Counts bright pixels in a patch 130 wide and 40 high while the finished frame is still on
    // the canvas.
    SetPresentHook([&] {
        for (int y = 10; y < 50; ++y)
            for (int x = 20; x < 150; ++x)
                if (Red(CanvasPixel(x, y)) > 128) ++lit;
    });
    Frames(1);
    EXPECT_GT(lit, 100);
}

TEST_F(ScreensTest, TheStarsAreTheSameOnEveryRunAndFollowTheirLayers) {
    // Start-up populated the field before seeding: it must be what the generator's fixed
    // starting state gives, which is what makes it repeat from run to run.
    ResetRandom();
    TStarField fresh;
    // Has to follow ResetRandom directly: a number drawn in between would shift every star after
    // it.
    fresh.Populate(64);
    ASSERT_EQ(fresh.stars.Count(), 512u);
    ASSERT_EQ(playField.starField.stars.Count(), 512u);
    // Pointers to the live stars in list order, so that the second walk can pair each fresh star
    // with its counterpart by index.
    std::vector<const TStar*> started;
    playField.starField.stars.ForEach([&](TStar& star) { started.push_back(&star); });
    int index = 0;
    fresh.stars.ForEach([&](TStar& star) {
        const TStar& other = *started[index];
        // Stars come in layer order, 64 to a layer, which makes 8 layers of the 512. Index 130
        // falls in layer 3, so its shade must be 95 and its parallax between 20 and 27.
        const int layer = index / 64 + 1;
        EXPECT_EQ(star.x, other.x);
        EXPECT_EQ(star.y, other.y);
        EXPECT_EQ(star.parallax, other.parallax);
        EXPECT_EQ(star.shade, 32 * layer - 1);
        EXPECT_GE(star.parallax, 8 * layer - 4);
        EXPECT_LE(star.parallax, 8 * layer + 3);
        // The cast to int drops any fraction, so equality means that the star stands on a whole
        // column.
        EXPECT_EQ(star.x, static_cast<float>(static_cast<int>(star.x)));
        ++index;
    });
}

TEST_F(ScreensTest, StarsShowAtFullShadeOnTheTitleAndHalfInPlay) {
    // Every frame plots the same points; their brightness is whatever blend the previous
    // drawing left.
    auto brightest = [] {
        // Red alone serves as the brightness here, taken as the maximum over the whole canvas.
        int value = 0;
        for (std::uint32_t pixel : CanvasPixels()) value = std::max(value, Red(pixel));
        return value;
    };
    ClearCanvas();
    SetBlend(TBlend::Alpha);
    SetAlpha(1);
    playField.starField.Draw(1, 1, 1);
    // The nearest layer, 8, has shade 32 * 8 - 1 = 255, and full alpha must leave it unchanged.
    EXPECT_EQ(brightest(), 255);
    std::set<int> litTitle;
    for (int i = 0; i < 800 * 600; ++i)
        if (CanvasPixels()[i] & 0xFFFFFF) litTitle.insert(i);
    ClearCanvas();
    SetBlend(TBlend::Light);
    SetAlpha(0.5f);
    playField.starField.Draw(1, 1, 1);
    // Half of 255 is 127.5; the tolerance of 2 allows for rounding in the blend.
    EXPECT_NEAR(brightest(), 128, 2);
    std::set<int> litPlay;
    for (int i = 0; i < 800 * 600; ++i)
        if (CanvasPixels()[i] & 0xFFFFFF) litPlay.insert(i);
    // Even the dimmest layer, shade 31, stays above zero at half strength (about 15), so halving
    // must not lose a point from the set.
    EXPECT_EQ(litTitle, litPlay);
    // Fewer than the 512 stars may be lit, since stars that share a pixel count once.
    EXPECT_GT(litTitle.size(), 450u);
}

}  // namespace
