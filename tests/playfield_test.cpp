// The play field's rules: asteroids breaking, sparks fading, missiles leaving, wrap-around.
#include <cmath>
#include <numbers>

#include "platform/canvas.h"
#include "platform/keyboard.h"
#include "platform/random.h"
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

using PlayfieldTest = GameScenario;

// Adds an asteroid and returns a reference to it. The field isn't cleared first, so others may
// already be there, as in the shield test. The new one is found by walking the whole list and
// keeping the last one visited, which holds only as long as Create adds where ForEach ends. If
// Create added nothing to an empty list, the null pointer would be dereferenced.
TAsteroid& OnlyAsteroid(int x, int y, int size) {
    TAsteroid::Create(x, y, size);
    TAsteroid* last = nullptr;
    playField.asteroidList.ForEach([&](TAsteroid& asteroid) { last = &asteroid; });
    return *last;
}

// Only the asteroids' own update runs here, so the hit, the score, the sound and the fragments all
// come from that one pass. A count of exactly 2 also proves that the parent is gone: size 3 leaves
// two of size 2, size 2 leaves two of size 1, and size 1 leaves nothing but 3 points.
TEST_F(PlayfieldTest, StruckAsteroidsBreakBySize) {
    struct Case {
        int size;
        std::size_t fragments;
        int fragmentSize;
        int points;
        const char* sound;
    };
    const Case cases[] = {
        {3, 2, 2, 0, "res/lg.wav"},
        {2, 2, 1, 0, "res/med.wav"},
        {1, 0, 0, 3, "res/sm.wav"},
    };
    for (const Case& c : cases) {
        ClearField();
        ClearPlayedSounds();
        game.score = 0;
        // Fixes the bonus part of the fragments' speed at 0.1, which the expected speed below adds
        // to the base for their size.
        TAsteroid::SetSpeedBonus(1);
        TAsteroid& asteroid = OnlyAsteroid(300, 200, c.size);
        // The fraction tells truncation from the alternatives: fragments must start from 300,
        // while keeping the fraction would give 300.7 and rounding would give 301.
        asteroid.x = 300.7f;
        asteroid.dx = asteroid.dy = 0;
        TMissile::Create(300, 200, 0, 0, 0, OWNER_PLAYER);
        TAsteroid::UpdateAll();
        EXPECT_EQ(playField.asteroidList.Count(), c.fragments) << "size " << c.size;
        EXPECT_EQ(game.score, c.points);
        EXPECT_TRUE(playField.missileList.IsEmpty());
        EXPECT_EQ(playField.sparkList.Count(), 500u);
        EXPECT_EQ(SoundsPlayed(c.sound), 1);
        // Base speed by fragment size plus a tenth of the bonus: 0.4 + 0.1 = 0.5 for medium, 0.9 +
        // 0.1 = 1.0 for small. In the size 1 case the value goes unused, as there are no fragments
        // to visit.
        const float speed = (c.fragmentSize == 2 ? 0.4f : 0.9f) + 0.1f;
        playField.asteroidList.ForEach([&](TAsteroid& fragment) {
            EXPECT_EQ(fragment.size, c.fragmentSize);
            // At the parent's truncated position, then moved once in the same pass.
            EXPECT_NEAR(fragment.x, 300 + fragment.dx, 1e-4);
            EXPECT_NEAR(std::hypot(fragment.dx, fragment.dy), speed, 1e-5);
        });
    }
}

TEST_F(PlayfieldTest, ALargeAsteroidOnTheShieldIsUsedUpInOneFrame) {
    StartGame();
    ClearField();
    TAsteroid::Create(50, 50, 1);  // far away: keeps the level going
    TAsteroid& asteroid = OnlyAsteroid(400, 300, 3);
    asteroid.dx = asteroid.dy = 0;
    shield.on = true;  // as left by the ship's last update
    game.score = 0;
    TAsteroid::UpdateAll();
    // Fragments are updated later in the same pass and break on the shield too:
    // 2 medium, then 4 small, 12 points, 7 bursts; the ship is unharmed.
    EXPECT_EQ(playField.asteroidList.Count(), 1u);
    // Only small asteroids score, so the four of them at 3 points each make 12. The bursts are 1
    // large + 2 medium + 4 small = 7, and the asteroid left over is the far one.
    EXPECT_EQ(game.score, 12);
    EXPECT_EQ(playField.sparkList.Count(), 7u * 500u);
    EXPECT_EQ(playField.shipList.Count(), 1u);
    // Breaking seven asteroids on the shield costs no charge in this pass.
    EXPECT_EQ(shield.charge, 100.0f);
}

TEST_F(PlayfieldTest, AnAsteroidRunningIntoTheUnshieldedShipDestroysItAndCarriesOn) {
    StartGame();
    ClearField();
    TAsteroid& asteroid = OnlyAsteroid(400, 300, 2);
    // Kept to compare exactly afterwards: the asteroid that hits the ship must be the same one,
    // neither broken nor given a new course.
    const float dx = asteroid.dx;
    TAsteroid::UpdateAll();
    EXPECT_TRUE(playField.shipList.IsEmpty());
    EXPECT_EQ(game.shipsLeft, 2);
    EXPECT_EQ(game.state, STATE_SHIP_LOST);
    ASSERT_EQ(playField.asteroidList.Count(), 1u);
    EXPECT_EQ(playField.asteroidList.First()->dx, dx);
    EXPECT_EQ(SoundsPlayed("res/shipexplode.wav"), 1);
}

// The second missile must still count after the first has broken the asteroid: 3 + 3 = 6 points,
// two sounds and both missiles used up. One of them belongs to the saucer, so points for an
// asteroid don't depend on who fired.
TEST_F(PlayfieldTest, TwoMissilesOnOneAsteroidBothBreakIt) {
    ClearField();
    TAsteroid& asteroid = OnlyAsteroid(200, 200, 1);
    asteroid.dx = asteroid.dy = 0;
    TMissile::Create(200, 200, 0, 0, 0, OWNER_PLAYER);
    TMissile::Create(202, 200, 0, 0, 0, OWNER_UFO);
    game.score = 0;
    TAsteroid::UpdateAll();
    EXPECT_EQ(game.score, 6);
    EXPECT_TRUE(playField.missileList.IsEmpty());
    EXPECT_EQ(SoundsPlayed("res/sm.wav"), 2);
}

TEST_F(PlayfieldTest, ASaucerTouchingAnAsteroidIsRemovedWithoutPointsOfItsOwn) {
    ClearField();
    TAsteroid& asteroid = OnlyAsteroid(200, 200, 1);
    asteroid.dx = asteroid.dy = 0;
    TUfo::Create();
    // Create takes no position, so the saucer is moved onto the asteroid by hand.
    playField.ufoList.First()->x = 200;
    playField.ufoList.First()->y = 200;
    game.score = 0;
    TAsteroid::UpdateAll();
    EXPECT_TRUE(playField.ufoList.IsEmpty());
    // The 3 points are those of the small asteroid, which breaks in the collision; the saucer adds
    // none, and its removal doesn't play the ship's explosion.
    EXPECT_EQ(game.score, 3);
    EXPECT_EQ(SoundsPlayed("res/shipexplode.wav"), 0);
}

// Speed is a base for the size (0.1 large, 0.4 medium, 0.9 small) plus a tenth of the bonus, so a
// small one at bonus 5 gets 0.9 + 0.5 = 1.4. An unknown size such as 7 stands still, even with a
// bonus. Only the length of the velocity is checked, since the direction is not fixed.
TEST_F(PlayfieldTest, AsteroidSpeedDependsOnSizeAndBonus) {
    struct Case {
        float bonus;
        int size;
        float speed;
    };
    const Case cases[] = {{0, 3, 0.1f}, {1, 3, 0.2f}, {1, 2, 0.5f}, {1, 1, 1.0f}, {5, 1, 1.4f}, {1, 7, 0.0f}};
    for (const Case& c : cases) {
        TAsteroid::SetSpeedBonus(c.bonus);
        // The field isn't cleared between cases, so the list grows and each check relies on
        // getting the newest asteroid.
        TAsteroid& asteroid = OnlyAsteroid(10, 10, c.size);
        EXPECT_NEAR(std::hypot(asteroid.dx, asteroid.dy), c.speed, 1e-5) << c.size << " at " << c.bonus;
        EXPECT_GE(asteroid.rotation, 1.0f);
        EXPECT_LE(asteroid.rotation, 360.0f);
        EXPECT_EQ(asteroid.spin, asteroid.rotation);
    }
}

// A position exactly on an edge stays there; only one beyond it moves to the opposite edge, and
// then exactly onto it. So 800.5 becomes 0, not 0.5, and -0.1 becomes 800, not 799.9. Each axis is
// handled without touching the other.
TEST_F(PlayfieldTest, WrapAroundIsStrictAndDropsTheOvershoot) {
    struct Case {
        float x, y, expectedX, expectedY;
    };
    const Case cases[] = {
        {800, 600, 800, 600}, {800.5f, 300, 0, 300}, {-0.1f, 300, 800, 300},
        {0, 0, 0, 0},         {400, 600.5f, 400, 0}, {400, -0.1f, 400, 600},
    };
    for (const Case& c : cases) {
        TAsteroid object;
        object.x = c.x;
        object.y = c.y;
        WrapPosition(object);
        EXPECT_EQ(object.x, c.expectedX);
        EXPECT_EQ(object.y, c.expectedY);
    }
}

TEST_F(PlayfieldTest, ABurstIsFiveHundredSparksGoneAfter102Updates) {
    TSpark::Burst(100, 100);
    ASSERT_EQ(playField.sparkList.Count(), 500u);
    // The whole burst shares one colour, so the first spark serves as the reference for the rest.
    const TSpark& first = *playField.sparkList.First();
    playField.sparkList.ForEach([&](TSpark& spark) {
        EXPECT_EQ(spark.x, 100.0f);
        EXPECT_EQ(spark.z, 200.0f);
        EXPECT_EQ(spark.alpha, 1.0f);
        EXPECT_EQ(spark.red, first.red);
        EXPECT_EQ(spark.blue, first.blue);
        EXPECT_LE(std::hypot(spark.dx, spark.dy), 0.1f + 1e-6f);
    });
    for (int update = 1; update <= 101; ++update) TSpark::UpdateAll();
    EXPECT_EQ(playField.sparkList.Count(), 500u) << "drawn in 101 updates";
    TSpark::UpdateAll();
    EXPECT_TRUE(playField.sparkList.IsEmpty()) << "removed by the 102nd";
}

TEST_F(PlayfieldTest, ASparkDriftsAndFalls) {
    TSpark::Burst(100, 100);
    TSpark& spark = *playField.sparkList.First();
    spark.dx = 0.1f;  // a = 0, b = 0
    spark.dy = 0;
    spark.dz = 0;
    // Updates this spark alone; the other 499 stay where they were.
    for (int update = 0; update < 10; ++update) spark.Update();
    // A dx of 0.1 carries the spark 10 pixels in ten updates. The 0.9 pixels downwards come from
    // the update itself, as dy started at 0.
    EXPECT_NEAR(spark.x, 110.0f, 1e-3);
    EXPECT_NEAR(spark.y, 100.9f, 1e-3);
}

// Both edges belong to the field, from 0 to 800 across and 0 to 600 down. A missile moves 8 pixels
// per update, so from 792 it reaches 800 and lives, while from 793 it reaches 801 and is removed
// rather than wrapped. Angles turn towards growing y: 90 flies down, 270 up.
TEST_F(PlayfieldTest, MissilesLiveOnTheEdgeAndDieOnePixelBeyond) {
    struct Case {
        int x, y, angle;
        bool alive;
    };
    const Case cases[] = {
        {792, 300, 0, true},   // moves to 800
        {793, 300, 0, false},  // moves to 801
        {8, 300, 180, true},   // to 0
        {7, 300, 180, false},  // to -1
        {400, 592, 90, true},  // to 600
        {400, 593, 90, false}, {400, 8, 270, true}, {400, 7, 270, false},
    };
    for (const Case& c : cases) {
        ClearField();
        TMissile::Create(c.x, c.y, c.angle, 0, 0, OWNER_PLAYER);
        TMissile& missile = *playField.missileList.First();
        // Round off the cosine's dust so the edge is met exactly.
        missile.dx = std::round(missile.dx);
        missile.dy = std::round(missile.dy);
        TMissile::UpdateAll(kWhite);
        EXPECT_EQ(!playField.missileList.IsEmpty(), c.alive) << c.x << "," << c.y << " at " << c.angle;
    }
}

// At 90 degrees the missile's own part is (0, 8); the shooter's (1, 0) is added to it, giving (1,
// 8).
TEST_F(PlayfieldTest, MissileVelocityIsEightAlongTheAnglePlusTheShooters) {
    TMissile::Create(400, 300, 90, 1, 0, OWNER_PLAYER);
    TMissile& missile = *playField.missileList.First();
    EXPECT_NEAR(missile.dx, 1.0f, 1e-5);
    EXPECT_NEAR(missile.dy, 8.0f, 1e-5);
    EXPECT_EQ(missile.rotation, 90.0f);
    EXPECT_FALSE(assets.missileImage.IsEmpty());
}

TEST(Degrees, WholeQuarterTurnsAreExactAndOtherAnglesCloseToTheLibrarys) {
    const struct {
        double degrees;
        double cosine, sine;
    } quarters[] = {
        {0, 1, 0},      {90, 0, 1},   {180, -1, 0},           {270, 0, -1}, {360, 1, 0},  {450, 0, 1},   {540, -1, 0},
        {720, 1, 0},    {-90, 0, -1}, {-180, -1, 0},          {-270, 0, 1}, {-360, 1, 0}, {-450, 0, -1}, {3690, 0, 1},
        {-3690, 0, -1}, {-0.0, 1, 0}, {90.0 * 1000001, 0, 1},
    };
    // Compared exactly, not nearly, because positions on an edge depend on a true zero. Whole
    // turns drop out: 3690 is ten turns plus 90, and 90 × 1000001 is also a quarter turn past
    // whole turns, so both give (0, 1).
    for (const auto& q : quarters) {
        EXPECT_EQ(CosDeg(q.degrees), q.cosine) << q.degrees;
        EXPECT_EQ(SinDeg(q.degrees), q.sine) << q.degrees;
    }
    // Anything else is the sine and cosine of the radians, within a rounding or two of the
    // C library's (the game's own, the same bits on every platform: tests/trig_test.cpp).
    for (const double degrees : {1.0, 30.0, 45.0, 89.5, 90.000001, 179.0, 269.9, 359.0, 361.0, -45.7, 1234.5}) {
        // The angles next to a quarter turn must not be snapped to it: the cosine of 90.000001
        // degrees is about -1.7e-8, far outside this tolerance from 0.
        EXPECT_NEAR(CosDeg(degrees), std::cos(degrees * (std::numbers::pi / 180.0)), 1e-15) << degrees;
        EXPECT_NEAR(SinDeg(degrees), std::sin(degrees * (std::numbers::pi / 180.0)), 1e-15) << degrees;
    }
}

// A ship that the wrap has put exactly on an edge and that points along it: its missile
// flies along the edge instead of leaving play on its first move, and thrusting keeps the
// ship on that edge instead of throwing it across to the opposite one.
TEST_F(PlayfieldTest, AShipOnAnEdgeFiresAndThrustsAlongIt) {
    // The left and top cases are the sensitive ones: at 0, even a tiny negative component counts
    // as beyond the edge. A sine of 360 degrees that came out as -2.4e-16 would take y below 0,
    // ending the missile and wrapping the ship to 600.
    const struct {
        const char* what;
        float x, y, heading;
    } cases[] = {
        {"left edge, pointing up", 0, 300, 270},
        {"top edge, pointing right at a full turn", 400, 0, 360},
        {"bottom edge, pointing left", 400, 600, 180},
        {"right edge, pointing down", 800, 300, 90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetAsStartUp();
        StartGame();
        ClearField();
        OnlyAsteroid(700, 520, 1);  // far from the edges used: the level is not cleared
        TShip& ship = *playField.shipList.First();
        ship.x = c.x;
        ship.y = c.y;
        ship.dx = ship.dy = 0;
        ship.rotation = c.heading;
        ship.rotationSpeed = 0;

        Tap(keys[TControl::Fire]);
        Frames(1);
        ASSERT_EQ(playField.missileList.Count(), 1u);
        // Twenty frames at 8 pixels are about 160 pixels, which stays well inside the field from
        // every starting point, so only drifting off the edge could end the missile.
        Frames(20);
        ASSERT_EQ(playField.missileList.Count(), 1u) << "the missile left play along the edge";
        const TMissile& missile = *playField.missileList.First();
        // Whichever coordinate lies on the edge must be unchanged to the last bit; the other one
        // changes with the flight.
        EXPECT_TRUE(missile.x == c.x || missile.y == c.y) << missile.x << "," << missile.y;

        Hold(keys[TControl::Thrust]);
        Frames(10);
        Release(keys[TControl::Thrust]);
        EXPECT_TRUE(ship.x == c.x || ship.y == c.y) << "the ship jumped to " << ship.x << "," << ship.y;
    }
}

// The passes must cope with lists that have no first element, and the checks at the end show that
// none of them puts anything into the field.
TEST_F(PlayfieldTest, UpdateAllOfEmptyListsDoesNothing) {
    ResetGameGlobals();
    TMissile::UpdateAll(kWhite);
    TAsteroid::UpdateAll();
    TShip::UpdateAll();
    TUfo::UpdateAll();
    TMissile::DrawAll(kWhite);
    TUfo::DestroyAll();
    EXPECT_TRUE(playField.missileList.IsEmpty());
    EXPECT_TRUE(playField.asteroidList.IsEmpty());
    EXPECT_TRUE(playField.ufoList.IsEmpty());
    EXPECT_TRUE(playField.shipList.IsEmpty());
}

}  // namespace
