// The six ship controls and the key code bound to each. One type serves every copy of the
// bindings: the one play reads, and the options' current settings and working copy.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The controls in the order of "game.opt" and of the options screen's rows.
enum class TControl { Fire, Shield, Thrust, ReverseThrust, RotateLeft, RotateRight };
constexpr int kControlCount = 6;

// A key code (virtual-key code) for each control; 0 is no key. The codes are 32-bit
// because that is how "game.opt" holds them, and a hand-edited file can bind any value.
struct TBindings {
    std::array<std::int32_t, kControlCount> codes{};

    std::int32_t& operator[](TControl control) { return codes[static_cast<std::size_t>(control)]; }
    const std::int32_t& operator[](TControl control) const { return codes[static_cast<std::size_t>(control)]; }

    bool operator==(const TBindings&) const = default;
};
