// The ship's motion, firing, shield meter and collisions (the saucer's own rules are in
// saucer_rules_test.cpp).
#include <cmath>
#include <numbers>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "playfield/asteroid.h"
#include "playfield/missile.h"
#include "playfield/play_field.h"
#include "playfield/ship.h"
#include "playfield/spark.h"
#include "records/high_scores.h"
#include "records/options.h"
#include "shell/reset.h"
#include "state/game_values.h"
#include "tests/scenario.h"

namespace {

// Drives the ship through simulated keys and direct writes to its fields, with each
// TShip::UpdateAll standing for one step, then reads the result from the ship, the object lists,
// the shield and game globals and the record of played sounds. Every test on this fixture begins
// with one new ship, so a key must be held or tapped before the update that is to see it. The
// meter's colours need no ship and are tested without the fixture.
class ShipTest : public GameScenario {
protected:
    void SetUp() override {
        GameScenario::SetUp();
        TShip::Create();
        ship = playField.shipList.First();
    }
    // Tests that lose the ship look at shipList afterwards, not through this pointer.
    TShip* ship = nullptr;
};

// Later tests build on these values: missiles are placed around (400, 300), and with rotation 0
// thrust shows up in dx.
TEST_F(ShipTest, ANewShipIsAtTheCentreAtRestWithAFullMeter) {
    EXPECT_EQ(ship->x, 400.0f);
    EXPECT_EQ(ship->y, 300.0f);
    EXPECT_EQ(ship->dx, 0.0f);
    EXPECT_EQ(ship->rotation, 0.0f);
    EXPECT_EQ(shield.charge, 100.0f);
    EXPECT_FALSE(shield.on);
}

TEST_F(ShipTest, TurningFromRestAcceleratesToFourDegreesAndDampsAfterRelease) {
    Hold(keys[TControl::RotateRight]);
    // Each update adds 1.26 to the speed, caps it at 4, turns the ship, then takes off 0.18: 1.26,
    // 1.08 + 1.26 = 2.34, 2.16 + 1.26 = 3.42, and 3.24 + 1.26 = 4.5, cut to 4.
    const float turned[] = {1.26f, 2.34f, 3.42f, 4.0f, 4.0f};
    float previous = ship->rotation;
    for (float expected : turned) {
        TShip::UpdateAll();
        EXPECT_NEAR(ship->rotation - previous, expected, 1e-4);
        previous = ship->rotation;
    }
    Release(keys[TControl::RotateRight]);
    TShip::UpdateAll();
    EXPECT_NEAR(ship->rotation - previous, 3.82f - 0.0f, 1e-4);  // 4 - 0.18 left from the last damping
    int updates = 0;
    // The speed must land on exactly 0, not swing around it; the cap of 100 keeps a speed that
    // never settles from hanging the test.
    while (ship->rotationSpeed != 0 && updates < 100) {
        TShip::UpdateAll();
        ++updates;
    }
    EXPECT_EQ(ship->rotationSpeed, 0.0f);
}

TEST_F(ShipTest, RotationWrapsPastThreeSixtyButNotAtIt) {
    struct Case {
        float rotation, speed, expected;
    };
    // 359 + 4 = 363 wraps to 3 and 1 - 4 = -3 to 357, while sums of exactly 360 and 0 stay as they
    // are.
    const Case cases[] = {{359, 4, 3}, {356, 4, 360}, {1, -4, 357}, {2, -2, 0}};
    for (const Case& c : cases) {
        ship->rotation = c.rotation;
        // Set anew for each case, because the update before has damped it.
        ship->rotationSpeed = c.speed;
        TShip::UpdateAll();
        EXPECT_NEAR(ship->rotation, c.expected, 1e-4) << c.rotation << " + " << c.speed;
    }
}

TEST_F(ShipTest, ThrustSettlesNearTwoAndDragStopsTheShip) {
    Hold(keys[TControl::Thrust]);
    TShip::UpdateAll();
    EXPECT_NEAR(ship->dx, 0.066f, 1e-6);
    for (int update = 2; update <= 31; ++update) TShip::UpdateAll();
    EXPECT_NEAR(ship->dx, 1.99f, 0.01);
    for (int update = 0; update < 50; ++update) TShip::UpdateAll();
    EXPECT_LE(std::hypot(ship->dx, ship->dy), 2.0f);
    Release(keys[TControl::Thrust]);
    int updates = 0;
    // Counts the updates of coasting from nearly 2 down to 0.014; the cap of 1000 ends the loop if
    // drag fails.
    while (std::hypot(ship->dx, ship->dy) >= 0.014f && updates < 1000) {
        TShip::UpdateAll();
        ++updates;
    }
    EXPECT_NEAR(updates, 140, 6);
}

// The two thrusts are applied one after the other, each with its own sound, so the sum is zero but
// the count is 2.
TEST_F(ShipTest, ThrustAndReverseTogetherCancelButPlayTwice) {
    Hold(keys[TControl::Thrust]);
    Hold(keys[TControl::ReverseThrust]);
    TShip::UpdateAll();
    EXPECT_EQ(ship->dx, 0.0f);
    EXPECT_EQ(SoundsPlayed("res/thrust.wav"), 2);
}

TEST_F(ShipTest, OneMissilePerPollWhateverTheHits) {
    // Three hits wait for one update, which fires once and uses them all up; a leftover hit would
    // raise the later count above 2.
    Tap(keys[TControl::Fire]);
    Tap(keys[TControl::Fire]);
    Tap(keys[TControl::Fire]);
    TShip::UpdateAll();
    EXPECT_EQ(playField.missileList.Count(), 1u);
    Hold(keys[TControl::Fire]);  // held down: still one
    TShip::UpdateAll();
    TShip::UpdateAll();
    EXPECT_EQ(playField.missileList.Count(), 2u);
    EXPECT_EQ(SoundsPlayed("res/shot.wav"), 2);
}

TEST_F(ShipTest, AMissileInheritsTheTruncatedHeadingAndVelocity) {
    // Truncation goes toward zero: 1.9 gives 1, and -0.5 gives 0 where rounding down would give
    // -1. The heading 45.7 becomes 45, so dx is about 5.66 + 1 = 6.66.
    ship->dx = 1.9f;
    ship->dy = -0.5f;
    ship->rotation = 45.7f;
    ship->rotationSpeed = 0;
    Tap(keys[TControl::Fire]);
    TShip::UpdateAll();
    const TMissile& missile = *playField.missileList.First();
    EXPECT_EQ(missile.rotation, 45.0f);
    EXPECT_NEAR(missile.dx, 8 * std::cos(45 * std::numbers::pi / 180) + 1, 1e-5);
    EXPECT_NEAR(missile.dy, 8 * std::sin(45 * std::numbers::pi / 180) + 0, 1e-5);
    EXPECT_EQ(missile.owner, OWNER_PLAYER);
}

// A held shield costs 1 a step: 99 updates leave 1 of the 100, and the next empties the meter.
TEST_F(ShipTest, TheShieldLastsNinetyNineUpdatesAndTheHundredthDestroysTheShip) {
    game.shipsLeft = 3;
    Hold(keys[TControl::Shield]);
    for (int update = 1; update <= 99; ++update) TShip::UpdateAll();
    EXPECT_EQ(playField.shipList.Count(), 1u);
    EXPECT_NEAR(shield.charge, 1.0f, 1e-3);
    TShip::UpdateAll();
    EXPECT_TRUE(playField.shipList.IsEmpty());
    EXPECT_EQ(game.shipsLeft, 2);
    EXPECT_EQ(game.state, STATE_SHIP_LOST);
    EXPECT_EQ(playField.sparkList.Count(), 500u);
}

TEST_F(ShipTest, TheMeterRecoversByATenthAndStopsAtAHundred) {
    // 99.95 + 0.1 would pass the limit, so the result must be cut to exactly 100.
    shield.charge = 99.95f;
    TShip::UpdateAll();
    EXPECT_EQ(shield.charge, 100.0f);
    shield.charge = 50;
    for (int update = 0; update < 10; ++update) TShip::UpdateAll();
    EXPECT_NEAR(shield.charge, 51.0f, 1e-3);
}

TEST(ShieldMeter, ColourByCharge) {
    struct Case {
        float charge;
        int red, green, blue;
    };
    // Both limits, 75 and 35, belong to the middle band: green needs more than 75, red less than
    // 35.
    const Case cases[] = {
        {100, 0, 225, 0},  {75.1f, 0, 225, 0}, {75, 255, 255, 0}, {35.1f, 255, 255, 0},
        {35, 255, 255, 0}, {34.9f, 225, 0, 0}, {0.5f, 225, 0, 0},
    };
    for (const Case& c : cases) {
        const TRgb colour = ShieldMeterColor(c.charge);
        EXPECT_EQ(colour.red, c.red) << c.charge;
        EXPECT_EQ(colour.green, c.green) << c.charge;
        EXPECT_EQ(colour.blue, c.blue) << c.charge;
    }
}

TEST_F(ShipTest, ASaucerMissileCostsOneShipAndFivePointsTheSecondFliesOn) {
    game.shipsLeft = 3;
    game.score = 0;
    // All three missiles are at rest on or beside the ship. The first saucer missile is used up
    // with the ship, leaving the other one and the player's.
    TMissile::Create(400, 300, 0, 0, 0, OWNER_UFO);
    TMissile::Create(401, 300, 0, 0, 0, OWNER_UFO);
    TMissile::Create(400, 300, 0, 0, 0, OWNER_PLAYER);  // never hurts the ship
    TShip::UpdateAll();
    EXPECT_TRUE(playField.shipList.IsEmpty());
    EXPECT_EQ(game.shipsLeft, 2);
    EXPECT_EQ(game.score, 5);
    EXPECT_EQ(playField.missileList.Count(), 2u);
    EXPECT_EQ(SoundsPlayed("res/shipexplode.wav"), 2);  // Collide's and Destroy's
}

TEST_F(ShipTest, TheShieldStopsSaucerMissilesOnlyWithinItsUnscaledPicture) {
    // With both the flag and the key set, the shield counts as up whichever the update reads
    // first.
    shield.on = true;
    Hold(keys[TControl::Shield]);
    TMissile::Create(405, 300, 0, 0, 0, OWNER_UFO);  // inside the 32 × 32 shield
    // It is 28 pixels below the centre, beyond the 16 that half the picture covers, so it stays in
    // the list, yet the ship survives.
    TMissile::Create(400, 328, 0, 0, 0, OWNER_UFO);  // in the drawn ring only
    TShip::UpdateAll();
    EXPECT_EQ(playField.shipList.Count(), 1u);
    EXPECT_EQ(playField.missileList.Count(), 1u);
    EXPECT_EQ(playField.missileList.First()->y, 328.0f);
    EXPECT_NEAR(shield.charge, 99.0f, 1e-4);  // only the held shield drained it
}

}  // namespace
