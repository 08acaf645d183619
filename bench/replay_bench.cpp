// Re-simulating a recorded game as --verify-replay does: nothing drawn, every frame of the
// game run as fast as it goes. The counters say how many frames a second that is and how
// many times faster than the game was played (60 frames a second); at 200 times, a
// three-minute game is checked in under a second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/bench_world.h"
#include "platform/canvas.h"
#include "records/replay_file.h"
#include "shell/game.h"
#include "shell/replay.h"

namespace {

void BM_ReplayResimulation(benchmark::State& state, const char* fixture) {
    StartBenchGame();
    TReplay replay;
    std::string error;
    const std::string path = (std::filesystem::path(VORRAKAI_SOURCE_DIR) / "tests" / "replays" / fixture).string();
    if (!ReadReplayFile(path, replay, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    SetCanvasDrawing(false);
    std::int64_t frames = 0;
    for (auto _ : state) {
        StartReplay(replay, TReplayUse::Verify);  // a copy each time: a replay takes what it plays
        while (ReplayPlaying()) Step();
        if (!ReplayOutcome().matches) {
            state.SkipWithError("the replay did not reach its recorded end");
            break;
        }
        frames += ReplayOutcome().frames;
    }
    SetCanvasDrawing(true);
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["x real time"] = benchmark::Counter(static_cast<double>(frames) / 60.0, benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(BM_ReplayResimulation, keyboard_game, "keyboard.replay")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ReplayResimulation, pad_game, "pad.replay")->Unit(benchmark::kMillisecond)->UseRealTime();
// A program firing every frame: bursts of sparks all the game long, the heaviest to check.
BENCHMARK_CAPTURE(BM_ReplayResimulation, bot_game, "bot.replay")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
