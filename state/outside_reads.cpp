// The rules' door to the outside, and its tap.
#include "state/outside_reads.h"

#include <utility>

#include "platform/clock.h"

namespace {
TOutsideTap tap;
}

int ReadOutside(TOutsideRead what, int value) { return tap ? tap(what, value) : value; }

int RulesClockMs() { return ReadOutside(TOutsideRead::Clock, ElapsedMilliseconds()); }

void SetOutsideTap(TOutsideTap newTap) { tap = std::move(newTap); }
