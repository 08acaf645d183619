// The scenario harness shared by the game's rule tests.
#include "tests/scenario.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/random.h"
#include "platform/sound.h"
#include "playfield/asteroid.h"
#include "playfield/missile.h"
#include "playfield/spark.h"
#include "playfield/ufo.h"
#include "records/high_scores.h"
#include "records/options.h"
#include "shell/flow.h"
#include "shell/frame.h"
#include "shell/game.h"
#include "records/high_scores.h"
#include "records/options.h"
#include "shell/reset.h"
#include "state/game_values.h"
#include "shell/hud.h"
#include "shell/ship_lost_screen.h"

namespace {

bool started = false;

std::string MakeTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorrakai-test-XXXXXX").string();
    const char* made = mkdtemp(pattern.data());
    return made != nullptr ? std::string(made) : std::string(".");
}

}  // namespace

void GameScenario::SetUp() {
    previousFolder_ = std::filesystem::current_path().string();
    folder = MakeTempFolder();
    std::filesystem::current_path(folder);
    UseManualClock(100000);
    RecordPlayedSounds(true);
    if (!started) {
        ASSERT_TRUE(StartUp(TStartUpDisplay::Headless));
        started = true;
    }
    // Every test starts as the program does after start-up: defaults, default table,
    // a clean field.
    ResetGameGlobals();
    LoadOptions();
    highScores = THighScoreTable::Load(highScoreFile);
    ResetDrawState();
    ClearCanvas();
    SeedRandom(12345);
    SetPresentHook(nullptr);
    ClearPlayedSounds();
}

void GameScenario::TearDown() {
    SetPresentHook(nullptr);
    RecordPlayedSounds(false);
    UseRealClock();
    std::filesystem::current_path(previousFolder_);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void GameScenario::Tap(int code) {
    PressKey(code);
    ReleaseKey(code);
}

void GameScenario::Hold(int code) { PressKey(code); }
void GameScenario::Release(int code) { ReleaseKey(code); }

void GameScenario::Frames(int count) {
    for (int i = 0; i < count; ++i) RunFrame();
}

void GameScenario::StartGame() {
    menuChoice = 1;
    Tap(VK_RETURN);
    Frames(1);
}

void GameScenario::ClearField() {
    asteroidList.Clear();
    ufoList.Clear();
    missileList.Clear();
    sparkList.Clear();
}

int GameScenario::SoundsPlayed(const std::string& name) {
    const auto& played = PlayedSounds();
    return static_cast<int>(std::count(played.begin(), played.end(), name));
}

void GameScenario::ResetAsStartUp() {
    ResetGameGlobals();
    LoadOptions();
    LoadHighScores();
}
