// How late the frames are shown against their due times on the real clock: the pacer and
// the wait that PresentFrame runs before it shows the canvas (WaitForDueFrame), with a
// frame's drawing in between, for ten seconds of frames. The counters give the lateness
// of the moment the present would begin: its median, 99th percentile and worst, in
// microseconds. The CPU time per frame includes the awake end of each wait.
//
//   build/vorrakai_bench --benchmark_filter=FrameLateness
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/clock.h"
#include "platform/display.h"

namespace {

// Stands for drawing a frame: busy on the processor for `us` microseconds.
void BusyFor(std::int64_t us) {
    const std::int64_t until = ElapsedMicroseconds() + us;
    while (ElapsedMicroseconds() < until) benchmark::ClobberMemory();
}

void BM_FrameLateness(benchmark::State& state) {
    UseRealClock();
    const std::int64_t drawingUs = state.range(0);
    TFramePacer pacer;
    std::vector<std::int64_t> lateness;
    lateness.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        const std::int64_t dueUs = WaitForDueFrame(pacer);
        lateness.push_back(ElapsedMicroseconds() - dueUs);
        BusyFor(drawingUs);
    }
    std::sort(lateness.begin(), lateness.end());
    const auto at = [&](double fraction) {
        return static_cast<double>(lateness[static_cast<std::size_t>(fraction * (lateness.size() - 1))]);
    };
    state.counters["late_p50_us"] = at(0.5);
    state.counters["late_p99_us"] = at(0.99);
    state.counters["late_max_us"] = static_cast<double>(lateness.back());
}
// An ordinary playing frame's drawing (under 1 ms) and the heaviest one's (about 3 ms).
BENCHMARK(BM_FrameLateness)->Arg(700)->Arg(3000)->Iterations(600)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
