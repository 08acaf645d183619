// Rules of the frame handlers that a rearrangement of the code could quietly break: the
// frozen field of the pause and the in-game menu, the saucer schedule that waits while the
// ship is lost, the name cleared for a new game, and the player's own missiles.
#include <cstdint>
#include <ostream>
#include <vector>

#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "playfield/asteroid.h"
#include "playfield/missile.h"
#include "playfield/play_field.h"
#include "playfield/ship.h"
#include "playfield/spark.h"
#include "playfield/ufo.h"
#include "shell/flow.h"
#include "shell/frame.h"
#include "records/high_scores.h"
#include "records/options.h"
#include "shell/reset.h"
#include "state/game_values.h"
#include "tests/scenario.h"

namespace {

using FrameRules = GameScenario;

// Where everything on the field is, to compare two moments.
struct FieldPositions {
    std::vector<float> values;
    bool operator==(const FieldPositions&) const = default;
};

FieldPositions Positions() {
    FieldPositions p;
    auto add = [&p](const TGameObject& o) { p.values.insert(p.values.end(), {o.x, o.y, o.dx, o.dy, o.rotation}); };
    playField.asteroidList.ForEach([&](TAsteroid& a) { add(a); });
    playField.shipList.ForEach([&](TShip& s) { add(s); });
    playField.missileList.ForEach([&](TMissile& m) { add(m); });
    playField.sparkList.ForEach([&](TSpark& s) { p.values.insert(p.values.end(), {s.x, s.y, s.z, s.alpha}); });
    playField.ufoList.ForEach([&](TUfo& u) { add(u); });
    return p;
}

struct FrozenCase {
    const char* label;
    int key;           // the key that leaves play
    TGameState state;  // the state it leads to
};

void PrintTo(const FrozenCase& c, std::ostream* out) { *out << c.label; }

class FrozenFieldTest : public GameScenario, public ::testing::WithParamInterface<FrozenCase> {};

// Paused or under the in-game menu, the whole field is drawn as it stands and nothing on it
// moves, whatever the time. Only the drawing goes on: asteroids still spin as they are
// drawn.
TEST_P(FrozenFieldTest, TheFieldIsDrawnAndNothingMoves) {
    const FrozenCase& c = GetParam();
    StartGame();
    TUfo::Create();
    playField.ufoList.First()->x = 200;  // in sight: a saucer starts outside the field
    playField.ufoList.First()->y = 150;
    TMissile::Create(100, 100, 0, 0, 0, OWNER_PLAYER);
    TSpark::Burst(600, 450);
    Frames(2);
    Tap(c.key);
    Frames(1);
    ASSERT_EQ(game.state, c.state);

    std::vector<std::uint32_t> picture;
    SetPresentHook([&] {
        const auto pixels = CanvasPixels();
        picture.assign(pixels.begin(), pixels.end());
    });
    const FieldPositions before = Positions();
    const float spinBefore = playField.asteroidList.First()->spin;
    AdvanceManualClock(5000);  // long enough for a saucer to fly, turn and fire
    Frames(60);
    SetPresentHook(nullptr);

    EXPECT_EQ(Positions(), before) << "something moved";
    EXPECT_EQ(playField.ufoList.Count(), 1u);
    EXPECT_EQ(playField.missileList.Count(), 1u) << "the saucer fired";
    EXPECT_EQ(playField.asteroidList.First()->spin, spinBefore + 30.0f);
    // The ship sits at the centre of the last frozen picture, the saucer where it stands.
    auto litAround = [&](int cx, int cy) {
        int lit = 0;
        for (int y = cy - 10; y < cy + 10; ++y)
            for (int x = cx - 10; x < cx + 10; ++x)
                if (x >= 0 && x < 800 && y >= 0 && y < 600 &&
                    (picture[static_cast<std::size_t>(y) * 800 + x] & 0xFFFFFFu))
                    ++lit;
        return lit;
    };
    ASSERT_EQ(picture.size(), 800u * 600u);
    EXPECT_GT(litAround(400, 300), 20) << "no ship";
    const TUfo& saucer = *playField.ufoList.First();
    EXPECT_GT(litAround(Trunc(saucer.x), Trunc(saucer.y)), 20) << "no saucer";
}

INSTANTIATE_TEST_SUITE_P(Frames, FrozenFieldTest,
                         ::testing::Values(FrozenCase{"Paused", VK_PAUSE, STATE_PAUSED},
                                           FrozenCase{"InGameMenu", VK_ESCAPE, STATE_GAME_MENU}),
                         [](const ::testing::TestParamInfo<FrozenCase>& info) {
                             return std::string(info.param.label);
                         });

// Play goes on around a lost ship, but the saucer schedule waits: a saucer long due does not
// come until the next ship is in play, and then it comes at once.
TEST_F(FrameRules, NoSaucerStartsWhileTheShipIsLost) {
    StartGame();
    ClearField();
    TAsteroid::Create(50, 50, 3);  // keeps the level from ending
    shield.charge = 1;
    Hold(keys[TControl::Shield]);
    Frames(1);
    ASSERT_EQ(game.state, STATE_SHIP_LOST);
    ufoSchedule.lastSpawn = ElapsedMilliseconds() - ufoSchedule.delay - 1000;
    for (int i = 0; i < 120; ++i) {
        AdvanceManualClock(100);
        Frames(1);
    }
    EXPECT_TRUE(playField.ufoList.IsEmpty());
    Tap(VK_SPACE);
    Frames(2);
    ASSERT_EQ(game.state, STATE_PLAYING);
    EXPECT_EQ(playField.ufoList.Count(), 1u);
}

// The name typed for the last high score is gone when a new game starts, and stays for the
// levels of the same game.
TEST_F(FrameRules, EachNewGameStartsWithAnEmptyName) {
    game.playerName = "ACE";
    game.newGamePending = false;
    StartLevel();
    EXPECT_EQ(game.playerName, "ACE");
    game.newGamePending = true;
    StartLevel();
    EXPECT_EQ(game.playerName, "");
}

// The player's missiles fly through the ship, fired in any direction and however long they
// overlap it.
TEST_F(FrameRules, ThePlayersOwnMissilesNeverHurtTheShip) {
    StartGame();
    ClearField();
    TAsteroid::Create(50, 50, 3);
    for (int angle = 0; angle < 360; angle += 45) TMissile::Create(400, 300, angle, 0, 0, OWNER_PLAYER);
    TMissile::Create(400, 300, 0, -8, 0, OWNER_PLAYER);  // stays on the ship
    for (int i = 0; i < 10; ++i) {
        Hold(keys[TControl::Fire]);  // and fresh ones from the ship itself
        Frames(1);
        Release(keys[TControl::Fire]);
        Frames(1);
    }
    EXPECT_EQ(game.state, STATE_PLAYING);
    EXPECT_EQ(playField.shipList.Count(), 1u);
    EXPECT_EQ(game.shipsLeft, 3);
}

}  // namespace
