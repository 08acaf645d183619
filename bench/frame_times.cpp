// The heaviest and an ordinary playing frame, timed the same way on the desktop and in the
// browser (the browser build makes this a page, build-web/bench/vorrakai_frame_times.html),
// so that bench/web_frames.sh can set the two side by side. Prints one line per world:
//   <world> median_ms <m> p99_ms <p> frames <n>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_world.h"
#include "platform/canvas.h"
#include "shell/flow.h"

namespace {

void TimeFrames(const char* name, const TWorldRecipe& recipe, int frames) {
    std::vector<double> millis;
    for (int frame = 0; frame < frames; ++frame) {
        BuildWorld(recipe);
        ClearCanvas();
        const auto start = std::chrono::steady_clock::now();
        PlayingFrame();
        const auto end = std::chrono::steady_clock::now();
        millis.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(millis.begin(), millis.end());
    std::printf("%s median_ms %.3f p99_ms %.3f frames %d\n", name, millis[millis.size() / 2],
                millis[std::min(millis.size() - 1, millis.size() * 99 / 100)], frames);
    std::fflush(stdout);
}

}  // namespace

int main() {
    TimeFrames("heaviest", kStressWorld, 300);
    TimeFrames("ordinary", kOrdinaryWorld, 1000);
    // The same frames drawn pixel by pixel, as before the vector paths: what they gained.
    const std::string best = CanvasRasterPath();
    if (best != "reference" && UseCanvasRasterPath("reference")) {
        TimeFrames("heaviest-plain", kStressWorld, 300);
        TimeFrames("ordinary-plain", kOrdinaryWorld, 1000);
        UseCanvasRasterPath(best);
    }
    return 0;
}
