// The millisecond clock (real or hand-moved), sleeping, and the date and time texts.
#include "platform/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace {

bool manual = false;
int manualNow = 0;

std::chrono::steady_clock::time_point Origin() {
    static const auto origin = std::chrono::steady_clock::now();
    return origin;
}

std::string FormatLocal(const std::tm& local, const char* format) {
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, format, &local);
    return std::string(text, length);
}

std::tm LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

std::string FormatNow(const char* format) { return FormatLocal(LocalNow(), format); }

}  // namespace

int ElapsedMilliseconds() {
    if (manual) return manualNow;
    const auto elapsed = std::chrono::steady_clock::now() - Origin();
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void SleepMilliseconds(int ms) {
    if (ms <= 0) return;
    if (manual) {
        manualNow += ms;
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

void UseManualClock(int startMs) {
    manual = true;
    manualNow = startMs;
}

void AdvanceManualClock(int ms) { manualNow += ms; }
void SetManualClock(int ms) { manualNow = ms; }
void UseRealClock() { manual = false; }

unsigned WallClockSeed() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<unsigned>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count());
}

std::string CurrentDate() { return FormatNow("%d %b %Y"); }
std::string CurrentTime() { return FormatNow("%H:%M:%S"); }

TDateAndTime CurrentDateAndTime() {
    const std::tm local = LocalNow();
    return {FormatLocal(local, "%d %b %Y"), FormatLocal(local, "%H:%M:%S")};
}
