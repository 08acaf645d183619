// A hash over 200,000 results of the game's trigonometry on fixed inputs: the test of each
// build, and the cross-build check (tools/cross_build), compare it with the value pinned here.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/trig.h"

inline std::uint64_t TrigProbeHash() {
    std::uint64_t hash = 14695981039346656037ull;
    auto add = [&hash](double value) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        for (int shift = 0; shift < 64; shift += 8) {
            hash ^= (bits >> shift) & 0xFF;
            hash *= 1099511628211ull;
        }
    };
    for (int i = 0; i < 50000; ++i) {
        const double degrees = (i - 25000) * 0.0731 + i * 1e-7;
        double sine = 0, cosine = 0;
        SinCosDegrees(degrees, sine, cosine);
        add(sine);
        add(cosine);
        add(Atan2(sine * (i % 7 - 3), cosine * (i % 5 - 2) + 1e-3 * (i % 3)));
        add(Atan2(degrees, 1000.0 - i * 0.04));
    }
    return hash;
}

inline constexpr std::uint64_t kTrigProbeHash = 16016933018221870451ull;
