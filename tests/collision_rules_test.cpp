// Which transform each collision runs under, and where a pixel starts to count as solid.
// The shield is drawn half as large again, but it only ever stops things within its
// unscaled picture; an asteroid tests the ship under its own spin; and the overlap test's
// idea of a solid pixel is the masked blend's idea of a visible one.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/image.h"
#include "playfield/asteroid.h"
#include "playfield/missile.h"
#include "playfield/play_field.h"
#include "playfield/ship.h"
#include "playfield/spark.h"
#include "playfield/ufo.h"
#include "records/high_scores.h"
#include "records/options.h"
#include "shell/reset.h"
#include "state/assets.h"
#include "state/game_values.h"
#include "tests/scenario.h"

namespace {

struct TPoint {
    int x = 0, y = 0;
};

// The first point around (400, 300), scanning outward ring by ring, at which picture `b`
// touches picture `a` (handle on the ship's centre) under the first transform and does not
// under the second, or the reverse when `touchUnderFirst` is false. The art decides where
// such points lie; the platform's own overlap test (tested on its own) finds them.
std::optional<TPoint> FindPoint(const TImage& a, const TImage& b, float firstRotation, float firstScale,
                                float secondRotation, float secondScale, bool touchUnderFirst) {
    for (int radius = 1; radius < 80; ++radius) {
        for (int dy = -radius; dy <= radius; ++dy) {
            for (int dx = -radius; dx <= radius; ++dx) {
                if (std::abs(dx) != radius && std::abs(dy) != radius) continue;
                const int x = 400 + dx, y = 300 + dy;
                SetTransform(firstRotation, firstScale, firstScale);
                const bool first = ImagesCollide(a, 400, 300, b, x, y);
                SetTransform(secondRotation, secondScale, secondScale);
                const bool second = ImagesCollide(a, 400, 300, b, x, y);
                if (first == touchUnderFirst && second != touchUnderFirst) {
                    SetTransform(0, 1, 1);
                    return TPoint{x, y};
                }
            }
        }
    }
    SetTransform(0, 1, 1);
    return std::nullopt;
}

class CollisionRules : public GameScenario {
protected:
    // A game in play with a quiet field: one still asteroid far off keeps the level going.
    void SetUp() override {
        GameScenario::SetUp();
        StartGame();
        ClearField();
        TAsteroid::Create(60, 60, 3);
        keeper = playField.asteroidList.First();
        keeper->dx = keeper->dy = 0;
        ship = playField.shipList.First();
        game.score = 0;
        ClearPlayedSounds();
    }
    // A still asteroid of `size` at (x, y) that will be tested under `spin` degrees.
    static TAsteroid& StillAsteroid(int x, int y, int size, float spin) {
        TAsteroid::Create(x, y, size);
        TAsteroid* last = nullptr;
        playField.asteroidList.ForEach([&](TAsteroid& asteroid) { last = &asteroid; });
        last->dx = last->dy = 0;
        last->spin = spin - 0.5f;  // drawing turns it by half a degree before the test
        return *last;
    }
    TAsteroid* keeper = nullptr;
    TShip* ship = nullptr;
};

// Asteroid pictures load with the first asteroid of their size; this one goes again at once.
void LoadAsteroidPicture(int size) {
    TAsteroid::Create(0, 0, size);
    TAsteroid* last = nullptr;
    playField.asteroidList.ForEach([&](TAsteroid& asteroid) { last = &asteroid; });
    playField.asteroidList.Remove(*last);
}

// The drawn shield reaches 24 pixels from the ship's centre, its picture only 16. Whatever
// touches it in that outer ring passes; what touches the picture itself meets the shield.
struct ShieldCase {
    const char* label;
    bool inDrawnRingOnly;  // touches at scale 1.5 but not at 1, else touches at scale 1
    bool stopped;
};

void PrintTo(const ShieldCase& c, std::ostream* out) { *out << c.label; }

class ShieldScale : public CollisionRules, public ::testing::WithParamInterface<ShieldCase> {};

TEST_P(ShieldScale, AnAsteroidBreaksOnTheUnscaledShieldOnly) {
    const ShieldCase& c = GetParam();
    const float spin = 30;  // the asteroid's test turns both pictures by its spin
    LoadAsteroidPicture(1);
    // In the ring: touches at 1.5 but not at 1. On the picture: touches at 1, near its edge.
    const std::optional<TPoint> point =
        c.inDrawnRingOnly ? FindPoint(assets.shieldImage, assets.smallImage, spin, 1.5f, spin, 1.0f, true)
                          : FindPoint(assets.shieldImage, assets.smallImage, spin, 1.0f, spin, 0.5f, true);
    ASSERT_TRUE(point) << "the art has no such point";
    StillAsteroid(point->x, point->y, 1, spin);
    shield.on = true;  // as the ship's last update left it
    TAsteroid::UpdateAll();
    EXPECT_EQ(game.score, c.stopped ? 3 : 0) << "at " << point->x << "," << point->y;
    EXPECT_EQ(playField.asteroidList.Count(), c.stopped ? 1u : 2u);
    EXPECT_EQ(playField.shipList.Count(), 1u);
    EXPECT_EQ(shield.charge, 100.0f);
}

TEST_P(ShieldScale, ASaucerIsStoppedByTheUnscaledShieldOnly) {
    const ShieldCase& c = GetParam();
    TUfo::Create();
    TUfo& ufo = *playField.ufoList.First();
    // The saucer's test runs at rotation 0.
    const std::optional<TPoint> point = c.inDrawnRingOnly
                                            ? FindPoint(assets.shieldImage, assets.ufoImage, 0, 1.5f, 0, 1.0f, true)
                                            : FindPoint(assets.shieldImage, assets.ufoImage, 0, 1.0f, 0, 0.5f, true);
    ASSERT_TRUE(point) << "the art has no such point";
    ufo.x = static_cast<float>(point->x);
    ufo.y = static_cast<float>(point->y);
    shield.on = true;  // as the ship's last update left it
    ufo.Collide();
    EXPECT_EQ(playField.ufoList.IsEmpty(), c.stopped) << "at " << point->x << "," << point->y;
    EXPECT_EQ(playField.shipList.Count(), 1u);
    EXPECT_EQ(game.score, 0);
    EXPECT_EQ(SoundsPlayed("res/shipexplode.wav"), c.stopped ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Shield, ShieldScale,
                         ::testing::Values(ShieldCase{"InTheDrawnRingOnly", true, false},
                                           ShieldCase{"OnThePicture", false, true}),
                         [](const ::testing::TestParamInfo<ShieldCase>& info) {
                             return std::string(info.param.label);
                         });

// An asteroid tests the ship under the asteroid's own spin, for both pictures; the ship's
// heading plays no part. So a medium asteroid may reach the ship only because it is turned,
// or pass it only because it is turned.
TEST_F(CollisionRules, AnAsteroidMeetsTheShipUnderItsOwnSpin) {
    const float spin = 60;
    LoadAsteroidPicture(2);
    struct Case {
        const char* what;
        bool touchesWhenTurned;
        float shipHeading;
    };
    const Case cases[] = {
        {"hits only because it is turned", true, 0},
        {"hits only because it is turned, ship pointing down", true, 90},
        {"misses only because it is turned", false, 0},
        {"misses only because it is turned, ship pointing at the spin", false, spin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<TPoint> point =
            FindPoint(assets.shipImage, assets.mediumImage, spin, 1, 0, 1, c.touchesWhenTurned);
        ASSERT_TRUE(point) << "the art has no such point";
        ResetAsStartUp();
        StartGame();
        ClearField();
        TAsteroid::Create(60, 60, 3);
        playField.asteroidList.First()->dx = playField.asteroidList.First()->dy = 0;
        TShip& player = *playField.shipList.First();
        player.rotation = c.shipHeading;
        StillAsteroid(point->x, point->y, 2, spin);
        TAsteroid::UpdateAll();
        EXPECT_EQ(playField.shipList.IsEmpty(), c.touchesWhenTurned) << "at " << point->x << "," << point->y;
        EXPECT_EQ(playField.asteroidList.Count(), 2u) << "the asteroid is never harmed by the bare ship";
    }
}

// A pixel counts as solid from alpha 128 up, the same pixels that the masked blend draws:
// what collides is what is seen, down to the last step of alpha.
using SolidPixels = GameScenario;  // for the canvas

TEST_F(SolidPixels, AlphaOf128CollidesAndShowsAnd127DoesNeither) {
    struct Case {
        std::uint32_t alpha;
        bool solid;
    };
    const Case cases[] = {{0, false}, {1, false}, {127, false}, {128, true}, {129, true}, {255, true}};
    TImage dot = MakeImage(1, 1, 1, {0xFFFFFFFFu}, IMAGE_MASKED);
    for (const Case& c : cases) {
        SCOPED_TRACE("alpha " + std::to_string(c.alpha));
        // A 3 × 1 picture: only its middle pixel carries the alpha under test.
        const TImage picture =
            MakeImage(3, 1, 1, {0x00FFFFFFu, (c.alpha << 24) | 0xFFFFFFu, 0x00FFFFFFu}, IMAGE_MASKED, true);
        ResetDrawState();
        EXPECT_EQ(picture.IsSolid(1, 0), c.solid);
        EXPECT_EQ(ImagesCollide(picture, 100, 100, dot, 101, 100), c.solid);
        EXPECT_FALSE(ImagesCollide(picture, 100, 100, dot, 100, 100));
        ClearCanvas();
        SetBlend(TBlend::Masked);
        DrawImage(picture, 100, 100);
        EXPECT_EQ((CanvasPixel(101, 100) & 0xFFFFFFu) != 0, c.solid) << std::hex << CanvasPixel(101, 100);
    }
    ClearCanvas();
}

}  // namespace

// Each collision test is made turned and scaled as its own rules say (upright for the ship
// and the saucer, the asteroid's spin), whatever rotation and scale other drawing left in
// the drawing state: here a scale of three, under which every pair below would touch.
TEST_F(CollisionRules, ATestTakesItsOwnTurnAndScaleNotWhatTheLastDrawingLeft) {
    for (const std::string tester : {"asteroid", "saucer", "ship"}) {
        SCOPED_TRACE(tester);
        ClearField();
        ship->x = 400;
        ship->y = 300;
        ship->rotation = 0;
        if (tester == "asteroid") LoadAsteroidPicture(3);
        if (tester == "saucer") {
            TUfo::Create();
            playField.ufoList.Clear();
        }
        if (tester == "ship") TMissile::Create(0, 0, 0, 0, 0, OWNER_UFO);
        playField.missileList.Clear();
        const TImage& other = tester == "asteroid" ? assets.largeImage
                              : tester == "saucer" ? assets.ufoImage
                                                   : MissileImageFor(OWNER_UFO);
        // The nearest place to the right that touches the ship at scale 3 but not at 1.
        int otherX = 0;
        for (int x = 401; x < 600 && otherX == 0; ++x) {
            if (ImagesCollide(assets.shipImage, 400, 300, other, x, 300, {0, 3, 3}) &&
                !ImagesCollide(assets.shipImage, 400, 300, other, x, 300, kUpright)) {
                otherX = x;
            }
        }
        ASSERT_NE(otherX, 0) << "the pictures have no such place";
        if (tester == "asteroid") StillAsteroid(otherX, 300, 3, 0);
        if (tester == "saucer") {
            TUfo::Create();
            playField.ufoList.First()->x = static_cast<float>(otherX);
            playField.ufoList.First()->y = 300;
        }
        if (tester == "ship") TMissile::Create(otherX, 300, 0, 0, 0, OWNER_UFO);

        SetTransform(0, 3, 3);
        if (tester == "asteroid") playField.asteroidList.First()->Collide();
        if (tester == "saucer") playField.ufoList.First()->Collide();
        if (tester == "ship") ship->Collide();
        EXPECT_EQ(playField.shipList.Count(), 1u);
        EXPECT_EQ(playField.asteroidList.Count() + playField.ufoList.Count() + playField.missileList.Count(), 1u)
            << "something was hit";
    }
}
