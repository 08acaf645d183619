// The program's one random generator: a 64-bit xorshift* with a fixed initial state.
// Its algorithm is ours to choose; what matters is that it starts the same on every run.
#include "platform/random.h"

#include <utility>

namespace {

constexpr std::uint64_t kInitialState = 0x9E3779B97F4A7C15ull;
std::uint64_t state = kInitialState;

std::uint64_t NextBits() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1Dull;
}

// A real in [0, 1) from the top 53 bits.
double NextUnit() { return static_cast<double>(NextBits() >> 11) * 0x1.0p-53; }

}  // namespace

void SeedRandom(std::uint32_t seed) {
    // Spread the seed over the whole state; a zero state would stick at zero.
    state = (static_cast<std::uint64_t>(seed) * 0xD1B54A32D192ED03ull) ^ kInitialState;
    if (state == 0) state = kInitialState;
    NextBits();
}

void ResetRandom() { state = kInitialState; }

int RandomInt(int lo, int hi) {
    if (lo > hi) std::swap(lo, hi);
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo) + 1;
    return static_cast<int>(lo + static_cast<std::int64_t>(NextBits() % span));
}

double RandomReal(double lo, double hi) {
    const double value = lo + (hi - lo) * NextUnit();
    // Rounding can land exactly on hi; the range is half-open.
    return value < hi ? value : lo;
}

std::uint64_t RandomState() { return state; }

void SetRandomState(std::uint64_t newState) { state = newState != 0 ? newState : kInitialState; }
