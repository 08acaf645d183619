// The key table: a hit count and a held flag per virtual-key code.
#include "platform/keyboard.h"

#include <array>

namespace {

std::array<int, kKeyCodeCount> hits{};
std::array<bool, kKeyCodeCount> held{};
std::array<bool, kKeyCodeCount> heldByPad{};
// Held when the hits were forgotten or the keys flushed, and not let go (nor pressed afresh)
// since: its auto-repeat types nothing.
std::array<bool, kKeyCodeCount> heldThroughForget{};
bool dropNextText = false;
std::array<int, kPadActionCount> padActions{};
std::string typedText;
TInputDevice lastDevice = TInputDevice::Keyboard;
std::uint32_t activity = 0;  // see InputActivity

bool InTable(int code) { return code >= 0 && code < kKeyCodeCount; }

// The keys held now stay marked until they are let go: a flush forgets that they are held,
// but the finger is still on the key and the system goes on repeating it, so a later flush
// or forget must not clear the mark.
void MarkHeldKeys() {
    for (int code = 0; code < kKeyCodeCount; ++code) heldThroughForget[code] = heldThroughForget[code] || held[code];
}

}  // namespace

int KeyHit(int code) {
    if (!InTable(code)) return 0;
    const int count = hits[code];
    hits[code] = 0;
    return count;
}

bool KeyDown(int code) { return InTable(code) && (held[code] || heldByPad[code]); }

void FlushKeys() {
    hits.fill(0);
    padActions.fill(0);
    typedText.clear();
    // The last ship lost with the shield still held on a letter key flushes the keys: its
    // auto-repeat must not type into the name entry that follows.
    MarkHeldKeys();
    held.fill(false);
    heldByPad.fill(false);
    dropNextText = false;
}

void ForgetKeyHitsExcept(std::initializer_list<int> kept) {
    std::array<int, kKeyCodeCount> keptHits{};
    for (const int code : kept) {
        if (InTable(code)) keptHits[code] = hits[code];
    }
    hits = keptHits;
    padActions.fill(0);
    typedText.clear();
    // A letter key held from play into the name entry must not type its auto-repeat there.
    MarkHeldKeys();
}

void ForgetKeyHits() { ForgetKeyHitsExcept({}); }

void PressKey(int code) {
    if (!InTable(code)) return;
    // Auto-repeat sends more presses while the key is held; only the first one counts.
    if (!held[code]) {
        ++hits[code];
        ++activity;
    }
    held[code] = true;
    // A fresh press types, even when the release before it went to another window.
    heldThroughForget[code] = false;
    dropNextText = false;
    lastDevice = TInputDevice::Keyboard;
}

void RepeatKey(int code) {
    if (!InTable(code)) return;
    dropNextText = heldThroughForget[code];
}

void ReleaseKey(int code) {
    if (!InTable(code)) return;
    held[code] = false;
    heldThroughForget[code] = false;
}

void HitKey(int code) {
    if (!InTable(code)) return;
    ++hits[code];
    ++activity;
}

void SetPadHold(int code, bool isHeld) {
    if (!InTable(code)) return;
    heldByPad[code] = isHeld;
}

std::string TakeTypedText() {
    std::string text;
    text.swap(typedText);
    return text;
}

void TypeText(const std::string& text) {
    if (dropNextText) {
        dropNextText = false;
        return;
    }
    if (typedText.size() + text.size() <= kMostPendingText) typedText += text;
}

void HitPadAction(int action) {
    if (action >= 0 && action < kPadActionCount) ++padActions[static_cast<std::size_t>(action)];
}

int PadActionHit(int action) {
    if (action < 0 || action >= kPadActionCount) return 0;
    const int count = padActions[static_cast<std::size_t>(action)];
    padActions[static_cast<std::size_t>(action)] = 0;
    return count;
}

TKeyTable KeyTableNow() {
    TKeyTable table;
    table.hits = hits;
    for (int code = 0; code < kKeyCodeCount; ++code) table.down[code] = held[code] || heldByPad[code];
    table.typedText = typedText;
    table.padLastUsed = lastDevice == TInputDevice::Pad;
    table.padActions = padActions;
    return table;
}

void SetKeyTable(const TKeyTable& table) {
    hits = table.hits;
    held = table.down;
    heldByPad.fill(false);
    typedText = table.typedText;
    padActions = table.padActions;
    lastDevice = table.padLastUsed ? TInputDevice::Pad : TInputDevice::Keyboard;
}

TInputDevice LastInputDevice() { return lastDevice; }

void NoteInputDevice(TInputDevice device) {
    lastDevice = device;
    // The pad mapping notes the pad whenever a button or the stick moves.
    if (device == TInputDevice::Pad) ++activity;
}

std::uint32_t InputActivity() { return activity; }
