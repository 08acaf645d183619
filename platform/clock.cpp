// The clock (real or hand-moved) in milliseconds and microseconds, sleeping and waiting
// for a due time, and the date and time texts.
#include "platform/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace {

bool manual = false;
std::int64_t manualNowUs = 0;  // the manual clock, in microseconds

constexpr std::int64_t kMicrosecondsPerMillisecond = 1000;

#ifndef VORRAKAI_NO_SLEEP
// How long before a due time a wait stops sleeping and stays awake. The kernel ends a
// sleep some tens of microseconds after its time, more on a busy machine; the last
// millisecond is spent awake instead, yielding the processor to anything else that wants
// it, so that a frame is shown on time at the cost of that millisecond of processor time.
constexpr std::int64_t kAwakeBeforeDueUs = 1000;
#endif

std::chrono::steady_clock::time_point Origin() {
    static const auto origin = std::chrono::steady_clock::now();
    return origin;
}

}  // namespace

std::int64_t ElapsedMicroseconds() {
    if (manual) return manualNowUs;
    const auto elapsed = std::chrono::steady_clock::now() - Origin();
    return std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
}

int ElapsedMilliseconds() { return static_cast<int>(ElapsedMicroseconds() / kMicrosecondsPerMillisecond); }

void SleepMilliseconds(int ms) {
    if (ms <= 0) return;
    if (manual) {
        manualNowUs += ms * kMicrosecondsPerMillisecond;
        return;
    }
#ifdef VORRAKAI_NO_SLEEP
    // Fuzz builds run frames as fast as they come: waiting for a frame's due time there
    // only slows the search for bad input.
    return;
#else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
#endif
}

void WaitUntilMicroseconds(std::int64_t dueUs) {
    if (manual) {
        if (dueUs > manualNowUs) manualNowUs = dueUs;
        return;
    }
#ifdef VORRAKAI_NO_SLEEP
    (void)dueUs;
    return;
#else
    const std::int64_t wakeUs = dueUs - kAwakeBeforeDueUs;
    if (wakeUs > ElapsedMicroseconds()) std::this_thread::sleep_until(Origin() + std::chrono::microseconds(wakeUs));
    while (ElapsedMicroseconds() < dueUs) std::this_thread::yield();
#endif
}

void UseManualClock(int startMs) {
    manual = true;
    manualNowUs = startMs * kMicrosecondsPerMillisecond;
}

void AdvanceManualClock(int ms) { manualNowUs += ms * kMicrosecondsPerMillisecond; }
void AdvanceManualClockMicroseconds(std::int64_t us) { manualNowUs += us; }
void SetManualClock(int ms) { manualNowUs = ms * kMicrosecondsPerMillisecond; }
void UseRealClock() { manual = false; }

unsigned WallClockSeed() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<unsigned>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count());
}

std::int64_t WallClockMilliseconds() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
}

std::tm LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return local;
}
