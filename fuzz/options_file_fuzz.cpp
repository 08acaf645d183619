// Fuzzes the reading of "game.opt": whatever a damaged or hand-edited file holds is read
// by the file rules (seven little-endian values, zeros past the end, the rest ignored),
// the options screen shows the bindings it reads, and Save writes back exactly what was read.
#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/keyboard.h"
#include "records/options.h"
#include "records/options_screen.h"
#include "state/game_values.h"

namespace {

constexpr int kEscape = 27;
constexpr std::size_t kFileBytes = 28;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetUpGameCanvas();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    options.fileName = WriteScratchFile("game.opt", data, size);
    LoadOptions();

    std::array<std::uint8_t, kFileBytes> expected{};
    std::copy_n(data, std::min(size, kFileBytes), expected.begin());
    // The file's order: the screen setting, then the bindings.
    std::array<std::int32_t, 7> read{options.screen};
    std::copy(options.keys.codes.begin(), options.keys.codes.end(), read.begin() + 1);
    for (int i = 0; i < 7; ++i) {
        const std::uint8_t* bytes = expected.data() + 4 * i;
        const std::uint32_t value = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                                    std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24;
        FUZZ_CHECK(read[i] == static_cast<std::int32_t>(value));
    }
    FUZZ_CHECK(screenMode == options.screen && keys == options.keys);

    // One frame of the options screen names every binding, even codes no keyboard has;
    // the pending Escape leaves it.
    PressKey(kEscape);
    ReleaseKey(kEscape);
    OpenOptionsScreen();
    FUZZ_CHECK(OptionsScreenFrame());
    CloseOptionsScreen();

    options.Save();
    std::ifstream written(options.fileName, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    FUZZ_CHECK(bytes.size() == kFileBytes && std::equal(bytes.begin(), bytes.end(), expected.begin()));
    return 0;
}
