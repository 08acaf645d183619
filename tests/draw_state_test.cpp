// How each object of the field looks, read off the canvas: the shield's translucency, size
// and spin, the missiles tinted by the meter while the game stands still, the sparks'
// additive glow and their size by depth, and the star field's brightness on each screen.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/keyboard.h"
#include "platform/random.h"
#include "playfield/asteroid.h"
#include "playfield/missile.h"
#include "playfield/play_field.h"
#include "playfield/ship.h"
#include "playfield/spark.h"
#include "playfield/star_field.h"
#include "shell/frame.h"
#include "records/high_scores.h"
#include "records/options.h"
#include "shell/reset.h"
#include "state/assets.h"
#include "state/game_values.h"
#include "tests/scenario.h"

namespace {

int Red(std::uint32_t pixel) { return static_cast<int>((pixel >> 16) & 0xFF); }
int Green(std::uint32_t pixel) { return static_cast<int>((pixel >> 8) & 0xFF); }
int Blue(std::uint32_t pixel) { return static_cast<int>(pixel & 0xFF); }

class DrawStateTest : public GameScenario {
protected:
    // A still asteroid far off keeps the level going while a test looks at the rest.
    static void QuietGame() {
        StartGame();
        ClearField();
        TAsteroid::Create(60, 60, 3);
        playField.asteroidList.First()->dx = playField.asteroidList.First()->dy = 0;
    }
};

// The raised shield is the shield picture half as large again, half transparent over the
// ship, turned 7 degrees further at every drawing; the ship under it keeps its heading.
TEST_F(DrawStateTest, TheShieldIsDrawnAtHalfAlphaOneAndAHalfTimesLargeSpinningSevenDegrees) {
    TShip::Create();
    TShip& ship = *playField.shipList.First();
    struct Case {
        float heading;
        int shieldOnAtDraw;
        int draws;  // drawings so far, since the ship was made
    };
    const Case cases[] = {{0, 1, 1}, {0, 1, 2}, {33, 1, 5}, {90, 0, 6}, {250, 1, 20}};
    int drawn = 0;
    float expectedAngle = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("draw " + std::to_string(c.draws));
        ship.rotation = c.heading;
        shield.on = c.shieldOnAtDraw;
        std::vector<std::uint32_t> seen;
        for (; drawn < c.draws; ++drawn) {
            ResetDrawState();  // as every state that draws the ship leaves it: white, scale 1
            ClearCanvas();
            TShip::DrawAll();
            seen = GrabPixmap(340, 240, 120, 120).pixels;
            if (shield.on) expectedAngle += 7;  // a lowered shield does not spin
        }
        EXPECT_EQ(shield.angle, expectedAngle);

        ResetDrawState();
        ClearCanvas();
        SetBlend(TBlend::Masked);
        SetRotation(c.heading);
        DrawImage(assets.shipImage, 400, 300);
        if (c.shieldOnAtDraw) {
            SetBlend(TBlend::Alpha);
            SetAlpha(0.5f);
            SetTransform(shield.angle, 1.5f, 1.5f);
            DrawImage(assets.shieldImage, 400, 300);
        }
        const std::vector<std::uint32_t> expected = GrabPixmap(340, 240, 120, 120).pixels;
        EXPECT_EQ(seen, expected);
        // And plainly: the glow reaches beyond the 32 × 32 picture, at no more than half strength.
        if (c.shieldOnAtDraw) {
            int ringLit = 0, brightest = 0;
            for (int y = 0; y < 120; ++y) {
                for (int x = 0; x < 120; ++x) {
                    const int fromCentreX = x + 340 - 400, fromCentreY = y + 240 - 300;
                    const int distanceSquared = fromCentreX * fromCentreX + fromCentreY * fromCentreY;
                    if (distanceSquared <= 19 * 19 || distanceSquared > 26 * 26) continue;
                    const std::uint32_t pixel = seen[static_cast<std::size_t>(y) * 120 + x];
                    if (pixel & 0xFFFFFF) ++ringLit;
                    brightest = std::max({brightest, Red(pixel), Green(pixel), Blue(pixel)});
                }
            }
            EXPECT_GT(ringLit, 20);
            EXPECT_LE(brightest, 128);
        }
    }
    ClearCanvas();
}

struct TintCase {
    const char* label;
    int key;  // how play stops; 0 for a playing frame
    float charge;
    bool red, green, blue;  // which channels a missile may show
};

void PrintTo(const TintCase& c, std::ostream* out) { *out << c.label; }

class MissileTint : public DrawStateTest, public ::testing::WithParamInterface<TintCase> {};

// Missiles set no colour of their own. In play they follow the stars and show white; paused
// or under the in-game menu they follow the meter and take its green, yellow or red.
TEST_P(MissileTint, MissilesTakeTheColourLeftBeforeThem) {
    const TintCase& c = GetParam();
    QuietGame();
    shield.charge = c.charge;
    TMissile::Create(200, 470, 0, -8, 0, OWNER_PLAYER);  // stands still: its velocity cancels
    TMissile::Create(600, 470, 0, -8, 0, OWNER_UFO);
    if (c.key != 0) Tap(c.key);
    Frames(1);
    std::vector<std::uint32_t> withMissiles, without;
    SetPresentHook([&] { withMissiles.assign(CanvasPixels().begin(), CanvasPixels().end()); });
    Frames(1);
    playField.missileList.Clear();
    SetPresentHook([&] { without.assign(CanvasPixels().begin(), CanvasPixels().end()); });
    Frames(1);
    SetPresentHook(nullptr);
    ASSERT_EQ(withMissiles.size(), without.size());

    for (const int centreX : {200, 600}) {
        SCOPED_TRACE(centreX == 200 ? "player's missile" : "saucer's missile");
        int changed = 0, redSeen = 0, greenSeen = 0, blueSeen = 0;
        for (int y = 455; y < 485; ++y) {
            for (int x = centreX - 20; x < centreX + 20; ++x) {
                const std::size_t index = static_cast<std::size_t>(y) * 800 + x;
                if (withMissiles[index] == without[index]) continue;
                ++changed;
                const std::uint32_t pixel = withMissiles[index];
                redSeen = std::max(redSeen, Red(pixel));
                greenSeen = std::max(greenSeen, Green(pixel));
                blueSeen = std::max(blueSeen, Blue(pixel));
            }
        }
        ASSERT_GT(changed, 20) << "no missile drawn";
        EXPECT_EQ(redSeen > 0, c.red) << redSeen;
        EXPECT_EQ(greenSeen > 0, c.green) << greenSeen;
        EXPECT_EQ(blueSeen > 0, c.blue) << blueSeen;
    }
}

INSTANTIATE_TEST_SUITE_P(States, MissileTint,
                         ::testing::Values(TintCase{"PlayingWhite", 0, 20, true, true, true},
                                           TintCase{"PausedGreen", VK_PAUSE, 100, false, true, false},
                                           TintCase{"PausedYellow", VK_PAUSE, 50, true, true, false},
                                           TintCase{"PausedRed", VK_PAUSE, 20, true, false, false},
                                           TintCase{"InGameMenuRed", VK_ESCAPE, 20, true, false, false},
                                           TintCase{"InGameMenuGreen", VK_ESCAPE, 90, false, true, false}),
                         [](const ::testing::TestParamInfo<TintCase>& info) { return std::string(info.param.label); });

// One spark alone (or a few on one spot), drawn over a dark grey canvas: it adds its colour (so the grey shows through
// unchanged in the channels it lacks), scales the glow by 20 / depth and hangs it from its
// top-left corner, whatever rotation and scale were in force before.
TEST_F(DrawStateTest, ASparkAddsItsGlowScaledByDepthBelowAndRightOfItsPoint) {
    struct Case {
        float z;
        float alpha;
        int sparks;  // drawn on the same spot
    };
    const Case cases[] = {{200, 0.4f, 1}, {200, 0.4f, 2}, {100, 0.4f, 1}, {50, 0.2f, 1}, {50, 0.2f, 3}};
    int singlePeak = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("depth " + std::to_string(c.z) + ", " + std::to_string(c.sparks) + " sparks");
        ClearField();
        TSpark::Burst(300, 200);
        int kept = 0;
        playField.sparkList.ForEach([&](TSpark& spark) {
            if (kept++ >= c.sparks) {
                playField.sparkList.Remove(spark);
                return;
            }
            spark.z = c.z;
            spark.alpha = c.alpha;
            spark.red = 255;
            spark.green = 0;
            spark.blue = 0;
        });
        SetClearColor(40, 40, 40);
        ClearCanvas();
        SetTransform(45, 3, 3);
        SetBlend(TBlend::Alpha);
        SetColor(0, 0, 255);
        TSpark::DrawAll();
        SetClearColor(0, 0, 0);

        double weight = 0, sumX = 0, sumY = 0;
        int peak = 0;
        for (int y = 180; y < 240; ++y) {
            for (int x = 280; x < 340; ++x) {
                const std::uint32_t pixel = CanvasPixel(x, y);
                ASSERT_EQ(Green(pixel), 40) << x << "," << y;
                ASSERT_EQ(Blue(pixel), 40) << x << "," << y;
                const int added = Red(pixel) - 40;
                ASSERT_GE(added, 0);
                if (added > 0) {
                    EXPECT_GE(x, 300) << "lit left of the spark's point";
                    EXPECT_GE(y, 200) << "lit above the spark's point";
                }
                weight += added;
                sumX += added * (x + 0.5);
                sumY += added * (y + 0.5);
                peak = std::max(peak, added);
            }
        }
        ASSERT_GT(weight, 0) << "nothing drawn";
        // The glow's middle is the picture's middle: 32 pixels of the 64 at 20 / z.
        const double middle = 32.0 * 20.0 / c.z;
        EXPECT_NEAR(sumX / weight, 300 + middle, 1.0);
        EXPECT_NEAR(sumY / weight, 200 + middle, 1.0);
        if (c.sparks == 1) {
            singlePeak = peak;
            EXPECT_LE(peak, 255 * c.alpha + 1) << "at most the alpha's share of white";
            EXPECT_GE(peak, 100 * c.alpha) << "the glow's middle is bright";
        } else {
            EXPECT_NEAR(peak, std::min(215, singlePeak * c.sparks), 2) << "sparks on one spot add up";
        }
    }
    ClearCanvas();
}

struct StarCase {
    const char* label;
    double shade;  // the share of each star's own grey that shows
};

void PrintTo(const StarCase& c, std::ostream* out) { *out << c.label; }

class StarShade : public DrawStateTest, public ::testing::WithParamInterface<StarCase> {
protected:
    // Runs the game into the state named by the case and returns one of its frames.
    std::vector<std::uint32_t> FrameOf(const std::string& label) {
        if (label == "Title") {
            ClearField();
            Frames(1);
        } else {
            QuietGame();
            if (label == "Paused") Tap(VK_PAUSE);
            if (label == "InGameMenu") Tap(VK_ESCAPE);
            if (label == "ShipLost") {
                shield.charge = 1;
                Hold(keys[TControl::Shield]);
            }
            Frames(2);
            Release(keys[TControl::Shield]);
        }
        std::vector<std::uint32_t> frame;
        SetPresentHook([&] { frame.assign(CanvasPixels().begin(), CanvasPixels().end()); });
        Frames(1);
        SetPresentHook(nullptr);
        return frame;
    }
};

// The stars are the same points on every screen and whatever the generator was seeded with
// after start-up; how bright they show is what the drawing before them left in force: full
// on the title and the ship-lost screen, half in play and paused, 30 % under the menu.
TEST_P(StarShade, TheSameStarsAtTheShadeOfTheStateBeforeThem) {
    const StarCase& c = GetParam();
    // Every star at its full grey, the later of two on one pixel on top.
    ClearCanvas();
    SetBlend(TBlend::Alpha);
    SetAlpha(1);
    playField.starField.Draw(1, 1, 1);
    const std::vector<std::uint32_t> full(CanvasPixels().begin(), CanvasPixels().end());
    ClearCanvas();
    int starsCompared = 0;
    for (const unsigned seed : {1u, 4242u, 900001u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ResetAsStartUp();
        SeedRandom(seed);
        const std::vector<std::uint32_t> frame = FrameOf(c.label);
        ASSERT_EQ(frame.size(), full.size());
        // A band of the screen that no text, menu, ship or asteroid reaches on any of them.
        for (int y = 400; y < 445; ++y) {
            for (int x = 0; x < 800; ++x) {
                const std::size_t index = static_cast<std::size_t>(y) * 800 + x;
                const double expected = Red(full[index]) * c.shade;
                ASSERT_NEAR(Red(frame[index]), expected, 1.0) << "at " << x << "," << y;
                ASSERT_EQ(Red(frame[index]), Green(frame[index]));
                ASSERT_EQ(Red(frame[index]), Blue(frame[index]));
                starsCompared += Red(full[index]) != 0;
            }
        }
    }
    EXPECT_GT(starsCompared, 3 * 30) << "the band should hold a few dozen stars";
}

INSTANTIATE_TEST_SUITE_P(Screens, StarShade,
                         ::testing::Values(StarCase{"Title", 1.0}, StarCase{"Playing", 0.5}, StarCase{"Paused", 0.5},
                                           StarCase{"InGameMenu", 0.3}, StarCase{"ShipLost", 1.0}),
                         [](const ::testing::TestParamInfo<StarCase>& info) { return std::string(info.param.label); });

}  // namespace
