// The scenario harness shared by the game's rule tests.
#include "tests/scenario.h"

#include <algorithm>

#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/random.h"
#include "platform/sound.h"
#include "playfield/asteroid.h"
#include "playfield/missile.h"
#include "playfield/play_field.h"
#include "playfield/spark.h"
#include "playfield/ufo.h"
#include "records/high_scores.h"
#include "records/options.h"
#include "shell/flow.h"
#include "shell/frame.h"
#include "shell/game.h"
#include "state/game_values.h"

namespace {

// Puts the one in-process game back into a known state before each test and drives it by whole
// frames. The flag outlives the fixture objects, so StartUp runs once per process, while the
// resets after it run for every test. TearDown then undoes the hook, the sound recording and the
// hand-moved clock.
bool started = false;

}  // namespace

void GameScenario::SetUp() {
    UseManualClock(100000);
    RecordPlayedSounds(true);
    if (!started) {
        // A failed start leaves SetUp here with the flag still false, so the next test tries
        // again.
        ASSERT_TRUE(StartUp(TStartUpDisplay::Headless));
        started = true;
    }
    // Every test starts as the program does after start-up: defaults, default table,
    // a clean field.
    ResetAsStartUp();
    ResetDrawState();
    ClearCanvas();
    SeedRandom(12345);
    SetPresentHook(nullptr);
    // Comes last, so that SoundsPlayed counts nothing from start-up or the resets.
    ClearPlayedSounds();
}

void GameScenario::TearDown() {
    SetPresentHook(nullptr);
    RecordPlayedSounds(false);
    UseRealClock();
}

void GameScenario::Frames(int count) {
    for (int i = 0; i < count; ++i) Step();
}

void GameScenario::StartGame() {
    game.menuChoice = 1;
    Tap(VK_RETURN);
    Frames(1);
}

void GameScenario::ClearField() {
    playField.asteroidList.Clear();
    playField.ufoList.Clear();
    playField.missileList.Clear();
    playField.sparkList.Clear();
}

int GameScenario::SoundsPlayed(const std::string& name) {
    const auto& played = PlayedSounds();
    return static_cast<int>(std::count(played.begin(), played.end(), name));
}
