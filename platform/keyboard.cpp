// The key table: a hit count and a held flag per virtual-key code.
#include "platform/keyboard.h"

#include <array>

namespace {

std::array<int, kKeyCodeCount> hits{};
std::array<bool, kKeyCodeCount> held{};

bool InTable(int code) { return code >= 0 && code < kKeyCodeCount; }

}  // namespace

int KeyHit(int code) {
    if (!InTable(code)) return 0;
    const int count = hits[code];
    hits[code] = 0;
    return count;
}

bool KeyDown(int code) { return InTable(code) && held[code]; }

void FlushKeys() {
    hits.fill(0);
    held.fill(false);
}

void ForgetKeyHits() { hits.fill(0); }

void PressKey(int code) {
    if (!InTable(code)) return;
    // Auto-repeat sends more presses while the key is held; only the first one counts.
    if (!held[code]) ++hits[code];
    held[code] = true;
}

void ReleaseKey(int code) {
    if (!InTable(code)) return;
    held[code] = false;
}
