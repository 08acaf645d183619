// Frame cost under the heaviest and ordinary play, the overlap test, text, and the heap
// traffic of a steady frame. Run: build/vorrakai_bench (see docs/performance.md).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/bench_world.h"
#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/image.h"
#include "platform/random.h"
#include "playfield/asteroid.h"
#include "playfield/play_field.h"
#include "playfield/ship.h"
#include "playfield/spark.h"
#include "records/high_scores.h"
#include "shell/flow.h"
#include "records/high_scores.h"
#include "records/options.h"
#include "shell/reset.h"
#include "state/assets.h"
#include "state/game_values.h"
#include "shell/hud.h"
#include "shell/ship_lost_screen.h"

namespace {

// Runs PlayingFrame on a freshly built world every iteration and reports the median and the
// 99th percentile of the frames alone (building the world is not timed).
void MeasureFrames(benchmark::State& state, const TWorldRecipe& recipe) {
    std::vector<double> millis;
    for (auto _ : state) {
        BuildWorld(recipe);
        ClearCanvas();
        const auto start = std::chrono::steady_clock::now();
        PlayingFrame();
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        millis.push_back(seconds * 1000.0);
    }
    std::sort(millis.begin(), millis.end());
    if (!millis.empty()) {
        state.counters["median_ms"] = millis[millis.size() / 2];
        state.counters["p99_ms"] = millis[std::min(millis.size() - 1, millis.size() * 99 / 100)];
        state.counters["sparks"] = static_cast<double>(playField.sparkList.Count());
    }
}

void BM_StressPlayingFrame(benchmark::State& state) { MeasureFrames(state, kStressWorld); }
BENCHMARK(BM_StressPlayingFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_OrdinaryPlayingFrame(benchmark::State& state) { MeasureFrames(state, kOrdinaryWorld); }
BENCHMARK(BM_OrdinaryPlayingFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1000);

// The overlap test: a large rock at an odd angle against the ship.
void Overlap(benchmark::State& state, int shipX, int shipY, bool expected) {
    BuildWorld({});
    SetTransform(37.5f, 1, 1);
    bool result = false;
    for (auto _ : state) {
        result = ImagesCollide(assets.shipImage, shipX, shipY, assets.largeImage, 400, 300);
        benchmark::DoNotOptimize(result);
    }
    if (result != expected) state.SkipWithError("the overlap answer is not the expected one");
    SetTransform(0, 1, 1);
}
void BM_OverlapHit(benchmark::State& state) { Overlap(state, 420, 305, true); }
void BM_OverlapNearMiss(benchmark::State& state) { Overlap(state, 452, 252, false); }
void BM_OverlapBoxMiss(benchmark::State& state) { Overlap(state, 700, 100, false); }
BENCHMARK(BM_OverlapHit)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_OverlapNearMiss)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_OverlapBoxMiss)->Unit(benchmark::kNanosecond);

void BM_HudText(benchmark::State& state) {
    BuildWorld({});
    game.score = 123456;
    for (auto _ : state) DrawHud();
}
BENCHMARK(BM_HudText)->Unit(benchmark::kMicrosecond);

// The table the title shows: the built-in one, or a damaged one whose five names are
// `nameBytes` long each.
void ShowTable(std::size_t nameBytes) {
    highScores = THighScoreTable::Load("no-such-file");  // the built-in table
    if (nameBytes == 0) return;
    for (std::string& name : highScores.names) {
        name.clear();
        while (name.size() < nameBytes) name += "WIDE NAMES OF A DAMAGED TABLE ";
        name.resize(nameBytes);
    }
}

// The table alone, as the title draws it, and the whole title frame (stars, 15 drifting
// rocks, menu, table). Text past the canvas's edge must cost nothing, so names of 64 KiB
// should cost about what the built-in names do.
void MeasureTitleTable(benchmark::State& state, std::size_t nameBytes) {
    BuildWorld({});
    ShowTable(nameBytes);
    SetFont(&assets.smallFont);
    SetBlend(TBlend::Alpha);
    for (auto _ : state) highScores.Draw(250, 450);
    ShowTable(0);
}
void BM_TitleHighScoreTable(benchmark::State& state) { MeasureTitleTable(state, 0); }
void BM_TitleHighScoreTable64KiBNames(benchmark::State& state) { MeasureTitleTable(state, 64 * 1024); }
BENCHMARK(BM_TitleHighScoreTable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TitleHighScoreTable64KiBNames)->Unit(benchmark::kMicrosecond);

void MeasureTitleFrame(benchmark::State& state, std::size_t nameBytes) {
    StartBenchGame();
    ResetGameGlobals();
    SeedRandom(2024);
    SpawnTitleAsteroids();
    ShowTable(nameBytes);
    TitleFrame();  // warm-up: glyphs rendered, pictures loaded
    ClearCanvas();
    for (auto _ : state) {
        TitleFrame();
        ClearCanvas();
    }
    ShowTable(0);
}
void BM_TitleFrameDefaultTable(benchmark::State& state) { MeasureTitleFrame(state, 0); }
void BM_TitleFrame64KiBNames(benchmark::State& state) { MeasureTitleFrame(state, 64 * 1024); }
BENCHMARK(BM_TitleFrameDefaultTable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TitleFrame64KiBNames)->Unit(benchmark::kMicrosecond);

// Start-up's read of a damaged "highscores.dat" of the given size in MiB: a score, then
// one line without a break. Reading it a byte at a time took 17 s for 1 GiB.
void BM_LoadHugeHighScoreFile(benchmark::State& state) {
    StartBenchGame();
    const std::string path = "huge-highscores.dat";
    {
        std::ofstream out(path, std::ios::binary);
        out.write("\x1C\x02\0\0", 4);
        const std::string mebibyte(1 << 20, 'X');
        for (std::int64_t i = 0; i < state.range(0); ++i) out << mebibyte;
    }
    std::size_t kept = 0;
    for (auto _ : state) {
        const THighScoreTable table = THighScoreTable::Load(path);
        kept = table.names[0].size();
        benchmark::DoNotOptimize(kept);
    }
    std::remove(path.c_str());
    state.counters["name_bytes_kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_LoadHugeHighScoreFile)->Arg(100)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(3);

// Heap traffic: a steady frame (nothing created) and a frame with one new burst.
void BM_SteadyFrameAllocations(benchmark::State& state) {
    BuildWorld({.asteroids = 40, .saucers = 0, .missiles = 0, .bursts = 4});
    PlayingFrame();  // warm-up: glyphs, pictures and pools are ready
    std::size_t allocations = 0;
    for (auto _ : state) {
        const std::size_t before = AllocationCount();
        PlayingFrame();
        allocations += AllocationCount() - before;
    }
    state.counters["allocations_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SteadyFrameAllocations)->Iterations(50)->Unit(benchmark::kMillisecond);

void BM_BurstAllocations(benchmark::State& state) {
    BuildWorld({});
    std::size_t bytes = 0;
    for (auto _ : state) {
        playField.sparkList.Clear();  // sparks go back to their pool
        const std::size_t before = AllocatedBytes();
        TSpark::Burst(400, 300);
        bytes += AllocatedBytes() - before;
    }
    state.counters["bytes_per_burst"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
    state.counters["bytes_of_500_sparks"] = static_cast<double>(500 * sizeof(TSpark));
}
BENCHMARK(BM_BurstAllocations)->Unit(benchmark::kMicrosecond);

}  // namespace
