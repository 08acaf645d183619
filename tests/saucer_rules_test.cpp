// The flying saucer's rules: where it comes in, how it steers toward its waypoint and
// picks the next one ahead, that it leaves at the far edge (and only beyond 20 pixels out),
// its animation on the clock, its turret, the aim and timing of its shots, what a player's
// missile scores on it, and what ramming the ship, shielded or not, does to each side.
#include <cmath>
#include <numbers>
#include <set>

#include "platform/clock.h"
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
#include "state/game_values.h"
#include "tests/scenario.h"

namespace {

using SaucerRules = GameScenario;

// A saucer comes in just outside the left or the right edge, heading across, at a whole
// height from 50 to 550, with its first waypoint at least 100 pixels ahead.
TEST_F(SaucerRules, EntersAtEitherEdgeAtAWholeHeightWithAWaypointAhead) {
    std::set<int> sides;
    int lowest = 1000, highest = -1000;
    for (unsigned seed = 1; seed <= 200; ++seed) {
        ClearField();
        SeedRandom(seed);
        TUfo::Create();
        const TUfo& ufo = *playField.ufoList.First();
        sides.insert(static_cast<int>(ufo.side));
        SCOPED_TRACE("seed " + std::to_string(seed));
        if (ufo.side == 1) {
            EXPECT_EQ(ufo.x, 820.0f);
            EXPECT_EQ(ufo.rotation, 180.0f);
            EXPECT_EQ(ufo.turretAngle, 180.0f);
            EXPECT_LE(ufo.waypointX, 720);
            EXPECT_GE(ufo.waypointX, -150);
        } else {
            ASSERT_EQ(ufo.side, 2.0f);
            EXPECT_EQ(ufo.x, -20.0f);
            EXPECT_EQ(ufo.rotation, 0.0f);
            EXPECT_EQ(ufo.turretAngle, 0.0f);
            EXPECT_GE(ufo.waypointX, 80);
            EXPECT_LE(ufo.waypointX, 850);
        }
        EXPECT_EQ(ufo.y, std::trunc(ufo.y));
        EXPECT_GE(ufo.waypointY, 100);
        EXPECT_LE(ufo.waypointY, 500);
        EXPECT_EQ(ufo.dx, 0.0f) << "no velocity until its first update";
        lowest = std::min(lowest, static_cast<int>(ufo.y));
        highest = std::max(highest, static_cast<int>(ufo.y));
    }
    EXPECT_EQ(sides, (std::set<int>{1, 2}));
    EXPECT_GE(lowest, 50);
    EXPECT_LE(highest, 550);
    EXPECT_LT(lowest, 80) << "heights should spread over the whole range";
    EXPECT_GT(highest, 520);
}

// The heading turns by exactly one degree per update toward the waypoint, the short way
// round, and by one degree down when already on course (the saucer weaves).
TEST_F(SaucerRules, SteersOneDegreePerUpdateTheShortWayRound) {
    TUfo::Create();
    TUfo& ufo = *playField.ufoList.First();
    struct Case {
        const char* what;
        float rotation;
        int waypointX, waypointY;  // relative to the saucer at (400, 300)
        float expected;
    };
    const Case cases[] = {
        {"waypoint below: turn clockwise", 0, 300, 300, 1},
        {"waypoint above: turn anticlockwise", 0, 300, -300, -1},
        {"exactly on course: one degree anticlockwise", 0, 300, 0, -1},
        {"heading 350 to a point at 10 degrees: across 360, clockwise", 350, 300, 53, 351},
        {"heading 10 to a point at -10 degrees: anticlockwise", 10, 300, -53, 9},
        {"heading 170 to a point at -170 degrees: across 180, clockwise", 170, -300, -53, 171},
        {"heading -170 to a point at 170 degrees: across 180, anticlockwise", -170, -300, 53, -171},
        {"heading 180 to a point behind at 0 degrees: the half turn is taken anticlockwise", 180, 300, 0, 179},
    };
    for (const Case& c : cases) {
        ufo.x = 400;
        ufo.y = 300;
        ufo.rotation = c.rotation;
        ufo.waypointX = 400 + c.waypointX;
        ufo.waypointY = 300 + c.waypointY;
        ufo.Steer();
        EXPECT_EQ(ufo.rotation, c.expected) << c.what;
    }
}

// Once past its waypoint the saucer picks a new one, again at least 100 pixels ahead on its
// way across; before that it keeps the one it has.
TEST_F(SaucerRules, PicksTheNextWaypointAheadOncePastTheOld) {
    struct Case {
        float side, rotation, x;
        int waypointX;
        bool passed;
    };
    const Case cases[] = {
        {2, 0, 300, 301, true},    // moves to 302, past 301
        {2, 0, 300, 303, false},   // reaches 302 only
        {1, 180, 500, 499, true},  // moves to 498
        {1, 180, 500, 497, false},
    };
    for (const Case& c : cases) {
        ClearField();
        TUfo::Create();
        TUfo& ufo = *playField.ufoList.First();
        ufo.side = c.side;
        ufo.rotation = c.rotation;
        ufo.x = c.x;
        ufo.y = 300;
        ufo.dx = c.side == 1 ? -2.0f : 2.0f;
        ufo.dy = 0;
        ufo.waypointX = c.waypointX;
        ufo.waypointY = 300;
        ufo.Update();
        SCOPED_TRACE(std::to_string(c.x) + " toward " + std::to_string(c.waypointX));
        if (!c.passed) {
            EXPECT_EQ(ufo.waypointX, c.waypointX);
            EXPECT_EQ(ufo.waypointY, 300);
        } else if (c.side == 2) {
            EXPECT_GE(ufo.waypointX, static_cast<int>(ufo.x + 100));
            EXPECT_LE(ufo.waypointX, 850);
        } else {
            EXPECT_LE(ufo.waypointX, static_cast<int>(ufo.x - 100));
            EXPECT_GE(ufo.waypointX, -150);
        }
    }
}

// Left alone, every saucer weaves across and leaves beyond the far edge, never turning back
// to the edge it came from, within the time the crossing takes.
TEST_F(SaucerRules, CrossesAndLeavesAtTheFarEdge) {
    std::set<int> sidesSeen;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ClearField();
        SeedRandom(seed);
        TUfo::Create();
        TUfo* ufo = playField.ufoList.First();
        const float side = ufo->side;
        sidesSeen.insert(static_cast<int>(side));
        float lastX = ufo->x;
        int updates = 0;
        while (!playField.ufoList.IsEmpty() && updates < 2000) {
            lastX = ufo->x;
            AdvanceManualClock(16);
            TUfo::UpdateAll();
            ++updates;
            if (!playField.ufoList.IsEmpty()) {
                // Never back out past the edge it came in at.
                if (side == 1) {
                    EXPECT_LE(ufo->x, 820.0f);
                } else {
                    EXPECT_GE(ufo->x, -20.0f);
                }
            }
        }
        ASSERT_TRUE(playField.ufoList.IsEmpty()) << "still flying after " << updates << " updates";
        // Removed by the move (2 pixels at most) that took it beyond the far edge.
        if (side == 1) {
            EXPECT_LT(lastX, -18.0f);
        } else {
            EXPECT_GT(lastX, 818.0f);
        }
        EXPECT_GT(updates, 400) << "an 840-pixel crossing at 2 pixels per update";
    }
    EXPECT_EQ(sidesSeen, (std::set<int>{1, 2}));
}

// The strip shows its frames 0, 1, 2, 3, 0, ... one step each time more than 50 ms have
// passed since the last step, whatever the frame rate.
TEST_F(SaucerRules, AnimatesOneFrameEachTimeMoreThanFiftyMillisecondsHavePassed) {
    TUfo::Create();
    TUfo& ufo = *playField.ufoList.First();
    struct Step {
        int advance;  // ms since the previous step of this table
        int frame;    // expected afterwards
    };
    const Step steps[] = {
        {50, 0}, {1, 1},  {50, 1}, {1, 2},  {200, 3},  // a long gap is still one step
        {51, 0}, {51, 1}, {0, 1},  {51, 2}, {51, 3},  {51, 0},
    };
    int elapsed = 0;
    for (const Step& step : steps) {
        AdvanceManualClock(step.advance);
        elapsed += step.advance;
        ufo.Animate();
        EXPECT_EQ(ufo.frame, step.frame) << "at " << elapsed << " ms";
    }
}

// With an aiming error of 1 each shot goes along the truncated direction to the ship plus
// -1, 0 or +1 degrees, all three in time, and carries the saucer's velocity truncated to
// whole pixels.
TEST_F(SaucerRules, AimsWithinOneDegreeAndShotsCarryTheTruncatedVelocity) {
    ufoSchedule.aimError = 1;
    TShip::Create();
    TUfo::Create();
    TUfo& ufo = *playField.ufoList.First();
    ufo.x = 100.7f;
    ufo.y = 200.4f;
    ufo.dx = 1.9f;
    ufo.dy = -1.5f;
    // To the ship at (400, 300): (299, 99) once truncated, 18.3 degrees, so 18.
    std::set<int> angles;
    for (int shot = 0; shot < 60; ++shot) {
        AdvanceManualClock(ufoSchedule.fireInterval + 1);
        ufo.AimAndFire();
        ASSERT_EQ(playField.missileList.Count(), 1u) << "one shot per call once due";
        const TMissile& missile = *playField.missileList.First();
        EXPECT_EQ(missile.owner, OWNER_UFO);
        EXPECT_EQ(missile.x, 100.0f);
        EXPECT_EQ(missile.y, 200.0f);
        angles.insert(static_cast<int>(missile.rotation));
        EXPECT_NEAR(missile.dx, 8 * std::cos(missile.rotation * std::numbers::pi / 180) + 1, 1e-5);
        EXPECT_NEAR(missile.dy, 8 * std::sin(missile.rotation * std::numbers::pi / 180) - 1, 1e-5);
        playField.missileList.Clear();
    }
    EXPECT_EQ(angles, (std::set<int>{17, 18, 19}));
    EXPECT_EQ(SoundsPlayed("res/shot.wav"), 60);
}

// A saucer that runs into the raised shield is destroyed by it: one burst where the saucer
// was, its explosion sound, no points; the ship, its lives and its meter are untouched.
// The same run into the lowered shield costs the ship as well (for contrast).
TEST_F(SaucerRules, RammingTheShieldedShipDestroysOnlyTheSaucerForNoPoints) {
    struct Case {
        bool shield;
        bool shipSurvives;
        std::size_t sparks;
        int explosions;
    };
    const Case cases[] = {{true, true, 500, 1}, {false, false, 1000, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shield ? "shield up" : "shield down");
        ResetAsStartUp();
        StartGame();
        ClearField();
        TAsteroid::Create(60, 60, 3);  // far off: keeps the level going
        playField.asteroidList.First()->dx = playField.asteroidList.First()->dy = 0;
        game.score = 0;
        if (c.shield) Hold(keys[TControl::Shield]);
        Frames(1);  // the ship's update raises the shield (or not)
        ASSERT_EQ(shield.on, c.shield);
        const float charge = shield.charge;
        ClearPlayedSounds();
        ufoSchedule.lastSpawn = ElapsedMilliseconds();  // no saucer of the schedule's own in this frame
        TUfo::Create();
        TUfo& ufo = *playField.ufoList.First();
        ufo.x = 410.6f;
        ufo.y = 296.2f;
        // The ship is updated first with the shield still held, then the saucer runs in.
        Frames(1);
        EXPECT_TRUE(playField.ufoList.IsEmpty());
        EXPECT_EQ(game.score, 0);
        EXPECT_EQ(SoundsPlayed("res/shipexplode.wav"), c.explosions);
        ASSERT_EQ(playField.sparkList.Count(), c.sparks);
        EXPECT_EQ(playField.shipList.Count(), c.shipSurvives ? 1u : 0u);
        EXPECT_EQ(game.shipsLeft, c.shipSurvives ? 3 : 2);
        EXPECT_EQ(game.state, c.shipSurvives ? STATE_PLAYING : STATE_SHIP_LOST);
        // One burst from the saucer's truncated position; the bare ship adds its own.
        std::size_t atSaucer = 0, atShip = 0;
        playField.sparkList.ForEach([&](TSpark& spark) {
            atSaucer += spark.x == 410.0f && spark.y == 296.0f;
            atShip += spark.x == 400.0f && spark.y == 300.0f;
        });
        EXPECT_EQ(atSaucer, 500u);
        EXPECT_EQ(atShip, c.shipSurvives ? 0u : 500u);
        if (c.shield) {
            EXPECT_NEAR(shield.charge, charge - 1, 1e-4) << "only the held shield's own drain";
        }
        Release(keys[TControl::Shield]);
    }
}

TEST_F(SaucerRules, TheTurretCreepsByTwoAndTheFirstShotComesInTheSecondUpdate) {
    ufoSchedule.aimError = 0;
    TShip::Create();
    TUfo::SetFireInterval(900);
    TUfo::Create();
    TUfo& ufo = *playField.ufoList.First();
    ufo.x = 100;
    ufo.y = 300;
    struct Case {
        float turret;
        int aim;
        float expected;
    };
    const Case cases[] = {{-1, 0, -1}, {1, 0, -1}, {10, 0, 8}, {-10, 0, -8}, {0, 0, 0}};
    for (const Case& c : cases) {
        ufo.turretAngle = c.turret;
        ufo.AimAndFire();  // the ship is straight to the right: aim 0
        EXPECT_EQ(ufo.turretAngle, c.expected) << c.turret;
    }
    // Those calls came in the creation millisecond: nothing fired yet.
    EXPECT_TRUE(playField.missileList.IsEmpty());
    AdvanceManualClock(1);
    ufo.AimAndFire();
    EXPECT_EQ(playField.missileList.Count(), 1u);
    EXPECT_EQ(playField.missileList.First()->owner, OWNER_UFO);
    EXPECT_EQ(playField.missileList.First()->rotation, 0.0f);
    AdvanceManualClock(900);
    ufo.AimAndFire();
    EXPECT_EQ(playField.missileList.Count(), 1u);  // more than the interval apart
    AdvanceManualClock(1);
    ufo.AimAndFire();
    EXPECT_EQ(playField.missileList.Count(), 2u);
}

TEST_F(SaucerRules, WithoutAShipTheSaucerFliesButNeitherAimsNorFires) {
    TUfo::Create();
    TUfo& ufo = *playField.ufoList.First();
    const float turret = ufo.turretAngle;
    for (int update = 0; update < 30; ++update) {
        AdvanceManualClock(17);
        TUfo::UpdateAll();
    }
    EXPECT_TRUE(playField.missileList.IsEmpty());
    EXPECT_EQ(ufo.turretAngle, turret);
    EXPECT_NE(ufo.x, ufo.side == 1 ? 820.0f : -20.0f);
    EXPECT_GE(SoundsPlayed("res/ufothrust.wav"), 1);
}

TEST_F(SaucerRules, APlayerMissileScoresTenAndTwoScoreTwenty) {
    TUfo::Create();
    TUfo& ufo = *playField.ufoList.First();
    ufo.x = 300;
    ufo.y = 300;
    TMissile::Create(300, 300, 0, 0, 0, OWNER_PLAYER);
    TMissile::Create(302, 300, 0, 0, 0, OWNER_PLAYER);
    TMissile::Create(300, 302, 0, 0, 0, OWNER_UFO);  // never hits a saucer
    game.score = 0;
    playField.ufoList.ForEach([](TUfo& saucer) { saucer.Collide(); });
    EXPECT_EQ(game.score, 20);
    EXPECT_TRUE(playField.ufoList.IsEmpty());
    EXPECT_EQ(playField.missileList.Count(), 1u);
}

TEST_F(SaucerRules, RammingTheUnshieldedShipDestroysBothForNoPoints) {
    game.shipsLeft = 3;
    game.score = 0;
    TShip::Create();
    TUfo::Create();
    TUfo& ufo = *playField.ufoList.First();
    ufo.x = 400;
    ufo.y = 300;
    playField.ufoList.ForEach([](TUfo& saucer) { saucer.Collide(); });
    EXPECT_TRUE(playField.shipList.IsEmpty());
    EXPECT_TRUE(playField.ufoList.IsEmpty());
    EXPECT_EQ(game.score, 0);
    EXPECT_EQ(playField.sparkList.Count(), 1000u);
    EXPECT_EQ(SoundsPlayed("res/shipexplode.wav"), 2);
}

TEST_F(SaucerRules, LeavesOnlyBeyondTwentyPixelsOutside) {
    struct Case {
        float x;
        bool alive;
    };
    const Case cases[] = {{820, true}, {-20, true}, {820.5f, false}, {-20.5f, false}};
    for (const Case& c : cases) {
        ClearField();
        TUfo::Create();
        TUfo& ufo = *playField.ufoList.First();
        ufo.speed = 0;
        ufo.dx = ufo.dy = 0;
        ufo.x = c.x;
        ufo.y = 300;
        TUfo::UpdateAll();
        EXPECT_EQ(!playField.ufoList.IsEmpty(), c.alive) << c.x;
    }
}

}  // namespace
