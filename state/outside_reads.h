// What the rules read from outside the game's state, besides the key table: the clock (the
// saucers' schedule, a saucer's shots and animation) and the options read back from
// "game.opt" after a save. Every such reading goes through here, so that a game being
// recorded can keep each one and a replay can answer with the readings the recorded game
// saw. (The key table is the other half of that door: platform/keyboard.h.)
#pragma once

#include <cstdint>
#include <functional>

enum class TOutsideRead : std::uint8_t {
    Clock,        // the program's clock, in ms
    OptionsFile,  // a value of "game.opt" read back after the options screen's Save
};

// `value` as the outside gave it, or, while a tap is set, what the tap answers.
int ReadOutside(TOutsideRead what, int value);

// Milliseconds, from the program's clock, through ReadOutside.
int RulesClockMs();

// The tap is given each reading and says what the rules read: a recording returns it
// unchanged and keeps it, a replay returns the recorded reading instead. An empty tap lets
// every reading through as it is.
using TOutsideTap = std::function<int(TOutsideRead what, int value)>;
void SetOutsideTap(TOutsideTap tap);
