// Fuzzes the reading of replay files: whatever the bytes, the reader either refuses them
// with one line or gives a replay that writes back to bytes it reads the same way, and a
// replay it accepts plays its first frames without harm.
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/canvas.h"
#include "records/replay_file.h"
#include "shell/game.h"
#include "shell/replay.h"

namespace {

// Enough frames to go through the set-up and into play; a whole game would only slow the
// search down.
constexpr int kFramesPlayed = 60;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetUpGameCanvas();
    SetCanvasDrawing(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TReplay replay;
    std::string error;
    if (!DecodeReplay(std::span<const std::uint8_t>(data, size), replay, error)) {
        FUZZ_CHECK(!error.empty() && error.find('\n') == std::string::npos);
        return 0;
    }
    // Written again, it reads back to the same replay, and writes the same bytes once more.
    const std::vector<std::uint8_t> written = EncodeReplay(replay);
    TReplay again;
    FUZZ_CHECK(DecodeReplay(written, again, error));
    FUZZ_CHECK(EncodeReplay(again) == written);

    StartReplay(replay, TReplayUse::Verify);
    for (int frame = 0; frame < kFramesPlayed && ReplayPlaying(); ++frame) Step();
    ResetReplays();
    return 0;
}
