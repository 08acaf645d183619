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
#include "playfield/ship.h"
#include "playfield/spark.h"
#include "playfield/ufo.h"
#include "shell/flow.h"
#include "shell/game.h"
#include "shell/globals.h"

void StartBenchGame() {
    static bool started = false;
    if (started) return;
    started = true;
    std::string folder = (std::filesystem::temp_directory_path() / "vorrakai-bench-XXXXXX").string();
    if (mkdtemp(folder.data()) != nullptr) std::filesystem::current_path(folder);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    UseManualClock(100000);
    StartUp(false);
}

void BuildWorld(const TWorldRecipe& recipe) {
    StartBenchGame();
    ResetGameGlobals();
    SeedRnd(2024);
    StartLevel();  // a new game: ship, level 1
    if (asteroidList) asteroidList->Clear();
    for (int i = 0; i < recipe.asteroids; ++i) {
        int x = 0, y = 0;
        do {
            x = Rand(0, 800);
            y = Rand(0, 600);
        } while (Distance(400, 300, x, y) <= 150.0);
        TAsteroid::Create(x, y, 1 + i % 3);
    }
    for (int i = 0; i < recipe.saucers; ++i) TUfo::Create();
    // Saucers start outside the play area; bring them in where they are seen and drawn.
    if (ufoList) {
        int i = 0;
        ufoList->ForEach([&](TUfo& ufo) {
            ufo.x = 100.0f + 150.0f * static_cast<float>(i++);
            ufo.y = 520;
        });
    }
    for (int i = 0; i < recipe.missiles; ++i) {
        TMissile::Create(50 + (i * 23) % 700, 60 + (i * 37) % 480, (i * 47) % 360, 0, 0,
                         i % 2 == 0 ? OWNER_PLAYER : OWNER_UFO);
    }
    // Overlapping explosions around the field, as when a rock field goes up at once.
    for (int i = 0; i < recipe.bursts; ++i) TSpark::Burst(150 + (i * 97) % 500, 120 + (i * 61) % 360);
    // A shielded ship shrugs off what reaches it, so the world stays the same size.
    shieldOn = 1;
    PressKey(keyShield);
    ufoLastSpawn = Millisecs();
    ufoDelay = 1 << 30;
}
