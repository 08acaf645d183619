// The clock as the rules of play read it (the saucers' schedule, a saucer's shots and
// animation). Every reading goes through here, so that a game being recorded can note
// each one and a replay can answer with the readings the recorded game saw.
#pragma once

#include <functional>

// Milliseconds, from the program's clock or, while a tap is set, from the tap.
int RulesClockMs();

// The tap is given the program's clock and says what the rules read: a recording returns
// it unchanged and keeps it, a replay returns the recorded reading instead. An empty tap
// puts the program's clock back.
using TRulesClockTap = std::function<int(int clockMs)>;
void SetRulesClockTap(TRulesClockTap tap);
