// The millisecond clock the rules read, the microsecond clock frames are paced by, the
// wall-clock date and time texts, and sleeping. Tests replace the clock with one they move
// by hand.
#pragma once

#include <ctime>

#include <cstdint>
#include <string>

// Milliseconds since an arbitrary origin (the manual clock's value while it is in use).
int ElapsedMilliseconds();

// Microseconds since the same origin, from the system's monotonic clock (nanosecond
// resolution on Linux): the clock the frames are paced by.
std::int64_t ElapsedMicroseconds();

// Waits until ElapsedMicroseconds() reaches `dueUs` (nothing when it has): asleep until
// shortly before, since a sleep may end late but a wait spent awake does not, then
// yielding the processor until the time comes. With the manual clock in use it sets the
// manual clock to `dueUs` instead.
void WaitUntilMicroseconds(std::int64_t dueUs);

// Sleeps the calling thread for `ms` milliseconds (nothing when ms <= 0). With the manual
// clock in use it advances the manual clock instead, so paced loops run instantly in tests.
void SleepMilliseconds(int ms);

// Switches to a clock that only moves when the test says so, starting at `startMs`.
void UseManualClock(int startMs);
// Moves the manual clock by `ms` (or by `us`), or sets it.
void AdvanceManualClock(int ms);
void AdvanceManualClockMicroseconds(std::int64_t us);
void SetManualClock(int ms);
// Back to the real clock.
void UseRealClock();

// A seed for the random generator that differs from run to run (the wall clock in ms).
unsigned WallClockSeed();

// Milliseconds since 1970 by the wall clock (which the player may set: for the age of
// something fetched, never for the rules).
std::int64_t WallClockMilliseconds();

// The local date and time now, from one reading of the wall clock.
std::tm LocalTimeNow();
