// Prints the hash of the game's trigonometry over fixed inputs (tests/trig_probe.h) and
// exits 0 when it is the one pinned there, 1 when this build computes other bits.
#include <cinttypes>
#include <cstdio>

#include "tests/trig_probe.h"

int main() {
    const std::uint64_t hash = TrigProbeHash();
    std::printf("%016" PRIx64 " %s\n", hash, hash == kTrigProbeHash ? "the same" : "different");
    return hash == kTrigProbeHash ? 0 : 1;
}
