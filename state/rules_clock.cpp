// The rules' clock and its tap.
#include "state/rules_clock.h"

#include <utility>

#include "platform/clock.h"

namespace {
TRulesClockTap tap;
}

int RulesClockMs() {
    const int clockMs = ElapsedMilliseconds();
    return tap ? tap(clockMs) : clockMs;
}

void SetRulesClockTap(TRulesClockTap newTap) { tap = std::move(newTap); }
