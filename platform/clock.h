// The millisecond clock, the wall-clock date and time texts, and sleeping.
// Tests replace the clock with one they move by hand.
#pragma once

#include <string>

// Milliseconds since an arbitrary origin (the manual clock's value while it is in use).
int ElapsedMilliseconds();

// Sleeps the calling thread for `ms` milliseconds (nothing when ms <= 0). With the manual
// clock in use it advances the manual clock instead, so paced loops run instantly in tests.
void SleepMilliseconds(int ms);

// Switches to a clock that only moves when the test says so, starting at `startMs`.
void UseManualClock(int startMs);
// Moves the manual clock by `ms`, or sets it.
void AdvanceManualClock(int ms);
void SetManualClock(int ms);
// Back to the real clock.
void UseRealClock();

// A seed for the random generator that differs from run to run (the wall clock in ms).
unsigned WallClockSeed();

// Local date as "%d %b %Y" (e.g. "14 Dec 2006") and time as "%H:%M:%S" ("09:05:03").
std::string CurrentDate();
std::string CurrentTime();

// Both texts from one reading of the clock, so that they cannot straddle midnight.
struct TDateAndTime {
    std::string date;  // "%d %b %Y"
    std::string time;  // "%H:%M:%S"
};
TDateAndTime CurrentDateAndTime();
