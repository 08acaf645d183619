// The one random generator of the program. It starts from a fixed state, so that whatever
// is drawn before the first SeedRandom is the same on every run.
#pragma once

#include <cstdint>

// Restarts the generator from `seed`.
void SeedRandom(std::uint32_t seed);

// Puts the generator back to its fixed initial state (as at program start).
void ResetRandom();

// A whole number uniformly from lo to hi, both included; the bounds may come in either order.
int RandomInt(int lo, int hi);

// A real uniformly from [lo, hi).
double RandomReal(double lo, double hi);

// The generator's whole state: a recorded game keeps it as the game begins, and a replay
// puts it back, so that the replay draws the same numbers. A zero state (which would stick
// at zero) becomes the initial one.
std::uint64_t RandomState();
void SetRandomState(std::uint64_t newState);
