// Building benchmark worlds from the game's own operations.
#include "bench/bench_world.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/random.h"
#include "platform/sound.h"
#include "playfield/asteroid.h"
#include "playfield/missile.h"
#include "playfield/play_field.h"
#include "playfield/ship.h"
#include "playfield/spark.h"
#include "playfield/ufo.h"
#include "shell/flow.h"
#include "shell/game.h"
#include "records/high_scores.h"
#include "records/options.h"
#include "shell/reset.h"
#include "state/game_values.h"

void StartBenchGame() {
    static bool started = false;
    if (started) return;
    started = true;
    std::string folder = (std::filesystem::temp_directory_path() / "vorrakai-bench-XXXXXX").string();
    if (mkdtemp(folder.data()) != nullptr) std::filesystem::current_path(folder);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    UseManualClock(100000);
    StartUp(TStartUpDisplay::Headless);
}

namespace {

// Whether a rock placed at (x, y) would touch a saucer at once.
bool NearASaucer(int x, int y) {
    bool near = false;
    playField.ufoList.ForEach([&](TUfo& ufo) {
        if (Distance(Trunc(ufo.x), Trunc(ufo.y), x, y) <= 80.0) near = true;
    });
    return near;
}

}  // namespace

void BuildWorld(const TWorldRecipe& recipe) {
    StartBenchGame();
    // The game as start-up leaves it (no files in the bench's folder: the defaults), with a
    // fixed seed so that every run builds the same world.
    ResetGameGlobals();
    LoadOptions();
    LoadHighScores();
    SeedRandom(2024);
    StartLevel();  // a new game: ship, level 1
    playField.asteroidList.Clear();
    for (int i = 0; i < recipe.saucers; ++i) TUfo::Create();
    // Saucers start outside the play area; bring them in where they are seen and drawn.
    int i = 0;
    playField.ufoList.ForEach([&](TUfo& ufo) {
        ufo.x = 100.0f + 150.0f * static_cast<float>(i++);
        ufo.y = 520;
    });
    for (int i = 0; i < recipe.asteroids; ++i) {
        int x = 0, y = 0;
        do {
            x = RandomInt(0, 800);
            y = RandomInt(0, 600);
        } while (Distance(400, 300, x, y) <= 150.0 || NearASaucer(x, y));
        TAsteroid::Create(x, y, 1 + i % 3);
    }
    // Missiles in flight where they hit nothing in the measured frame, so the world keeps
    // the size the recipe asks for (a hit would add a burst and fragments).
    for (int i = 0, tries = 0; i < recipe.missiles && tries < 10000; ++tries) {
        const int x = RandomInt(20, 780);
        const int y = RandomInt(20, 580);
        bool clear = Distance(400, 300, x, y) > 60.0;
        playField.asteroidList.ForEach([&](TAsteroid& asteroid) {
            if (Distance(Trunc(asteroid.x), Trunc(asteroid.y), x, y) <= 80.0) clear = false;
        });
        playField.ufoList.ForEach([&](TUfo& ufo) {
            if (Distance(Trunc(ufo.x), Trunc(ufo.y), x, y) <= 60.0) clear = false;
        });
        if (!clear) continue;
        TMissile::Create(x, y, (i * 47) % 360, 0, 0, i % 2 == 0 ? OWNER_PLAYER : OWNER_UFO);
        ++i;
    }
    // Overlapping explosions around the field, as when a rock field goes up at once.
    for (int i = 0; i < recipe.bursts; ++i) TSpark::Burst(150 + (i * 97) % 500, 120 + (i * 61) % 360);
    // A shielded ship shrugs off what reaches it, so the world stays the same size.
    shield.on = true;
    PressKey(keys[TControl::Shield]);
    ufoSchedule.lastSpawn = ElapsedMilliseconds();
    ufoSchedule.delay = 1 << 30;
}
