// Counts the instructions of a playing frame under valgrind's callgrind, for
// bench/frame_instructions.sh: the world of the heaviest or of an ordinary frame is built
// afresh before each measured frame (a fixed seed, so always the same world), and callgrind
// counts only while PlayingFrame runs. Outside valgrind it just runs the frames. The frames
// are drawn by the canvas's best raster path, or by the one named (exit status 3 when this
// processor lacks it); the last line says which drew them.
//
//   vorrakai_frame_instructions stress|ordinary FRAMES [avx2|sse2|reference]
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_world.h"
#include "platform/canvas.h"
#include "shell/flow.h"

int main(int argc, char** argv) {
    const std::string scene = argc == 3 || argc == 4 ? argv[1] : "";
    const int frames = argc == 3 || argc == 4 ? std::atoi(argv[2]) : 0;
    if ((scene != "stress" && scene != "ordinary") || frames < 1) {
        std::fprintf(stderr, "usage: vorrakai_frame_instructions stress|ordinary FRAMES [avx2|sse2|reference]\n");
        return 2;
    }
    if (argc == 4 && !UseCanvasRasterPath(argv[3])) {
        std::fprintf(stderr, "vorrakai_frame_instructions: no raster path %s here\n", argv[3]);
        return 3;
    }
    const TWorldRecipe recipe = scene == "stress" ? kStressWorld : kOrdinaryWorld;

    // One frame that is not counted: the first drawing of a glyph or a picture prepares it
    // once, which a game in play has long done.
    BuildWorld(recipe);
    PlayingFrame();

    // Start-up and the first frame ran at full speed, uninstrumented; from here callgrind
    // sees the code, and counts it only inside the measured frames.
    CALLGRIND_START_INSTRUMENTATION;
    for (int i = 0; i < frames; ++i) {
        BuildWorld(recipe);
        ClearCanvas();
        CALLGRIND_TOGGLE_COLLECT;
        PlayingFrame();
        CALLGRIND_TOGGLE_COLLECT;
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    std::printf("%s: %d frames, drawn by %s\n", scene.c_str(), frames, CanvasRasterPath());
    return 0;
}
