// Presenting a frame: the canvas copied into the window at 1:1 (800 × 600), scaled to
// twice its size (1600 × 1200, a resized window or a dense screen) and smoothed to
// 1024 × 768, through the renderer
// the game picks for a window. Under the dummy video driver (the default here) this is the
// copy and scaling alone; under an X server (SDL_VIDEODRIVER=x11, e.g. a 2048 × 1536 Xvfb)
// it includes handing the picture to the server.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/display.h"

namespace {

// The display is opened once and kept: the game opens it once too, and SDL's X11 driver
// does not always start again in the same process.
bool OpenBenchDisplay() {
    static const bool opened = [] {
        if (std::getenv("SDL_VIDEODRIVER") == nullptr) setenv("SDL_VIDEODRIVER", "dummy", 1);
        return OpenDisplay(800, 600, false);
    }();
    return opened;
}

void MeasurePresent(benchmark::State& state, int windowWidth, int windowHeight) {
    // A hand-moved clock: the pacing's wait costs nothing, only the presenting is timed.
    UseManualClock(0);
    if (!OpenBenchDisplay()) {
        state.SkipWithError(("no display: " + std::string(SDL_GetError())).c_str());
        UseRealClock();
        return;
    }
    SetDisplayWindowSize(windowWidth, windowHeight);
    // Something in every part of the picture, as in play.
    for (int y = 0; y < 600; y += 50) {
        SetColor(40 + y / 4, 120, 255 - y / 4);
        DrawRect(0, static_cast<float>(y), 800, 25);
    }
    PresentFrame();  // the resize takes effect
    int width = 0, height = 0;
    DisplayOutputSize(width, height);
    for (auto _ : state) PresentFrame();
    state.counters["output_width"] = width;
    state.counters["output_height"] = height;
    UseRealClock();
}

void BM_PresentOneToOne(benchmark::State& state) { MeasurePresent(state, 800, 600); }
BENCHMARK(BM_PresentOneToOne)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_PresentTwiceTheSize(benchmark::State& state) { MeasurePresent(state, 1600, 1200); }
BENCHMARK(BM_PresentTwiceTheSize)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Not a whole multiple: smoothed, as full screen on a 1024 × 768 desktop.
void BM_PresentSmoothedTo1024x768(benchmark::State& state) { MeasurePresent(state, 1024, 768); }
BENCHMARK(BM_PresentSmoothedTo1024x768)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
