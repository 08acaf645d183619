// The polled keyboard. Key codes are the Windows virtual-key codes (8 Backspace, 13 Enter,
// 37..40 arrows, 65..90 letters, 112..123 F1..F12, 160..165 left/right Shift, Control, Alt);
// which physical key gives which code, and each code's display name, are one table in
// keymap.cpp.
// Each key has a hit count (raised by each press, not by auto-repeat) and a held flag.
// A code outside the table is a key that is never hit nor held.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

constexpr int kKeyCodeCount = 256;
// Nobody types a page into a name: a bound keeps a stuck input method from growing the
// text pending.
constexpr std::size_t kMostPendingText = 256;

// The codes the game asks for by name.
constexpr int VK_BACK = 8;
constexpr int VK_RETURN = 13;
constexpr int VK_PAUSE = 19;
constexpr int VK_ESCAPE = 27;
constexpr int VK_SPACE = 32;
constexpr int VK_LEFT = 37;
constexpr int VK_UP = 38;
constexpr int VK_RIGHT = 39;
constexpr int VK_DOWN = 40;
constexpr int VK_M = 77;
constexpr int VK_NUMPAD_ADD = 107;
constexpr int VK_NUMPAD_SUBTRACT = 109;
constexpr int VK_F2 = 113;
constexpr int VK_LSHIFT = 160;
constexpr int VK_LCONTROL = 162;
constexpr int VK_EQUALS = 187;  // the key right of minus, "=" and "+"
constexpr int VK_MINUS = 189;

// The name the options screen shows for a key code ("LEFT CONTROL", "F1", "A"), or "" for
// a code that has none: the generic Shift, Control and Alt, the gaps, everything from 227
// on and anything outside 0..255 (only a damaged "game.opt" holds such a code).
std::string_view KeyName(int code);

// Presses since this key was last asked; asking clears the count.
int KeyHit(int code);

// Whether the key is held down now (on the keyboard or by a pad).
bool KeyDown(int code);

// Forgets every pending hit and every held key (a pad's holds too).
void FlushKeys();

// Forgets every pending hit but keeps the held keys: a key the player is holding down
// still counts as held, and no press made before now acts later.
void ForgetKeyHits();
// The same, except for the hits of the keys named, which stay pending.
void ForgetKeyHitsExcept(std::initializer_list<int> kept);

// Feeds the table: the event pump calls these, and so do tests that script key presses.
void PressKey(int code);
void ReleaseKey(int code);

// A key tapped by another device (a gamepad button standing for the key): one hit, and
// the held flag is left as the keyboard set it.
void HitKey(int code);
// Holds or lets go of a key on behalf of a gamepad. KeyDown is true while the keyboard or
// the pad holds it, so letting go on the pad does not release a key still held on the
// keyboard. Counts no hit: a stick held in play must not leave hits for a later menu.
void SetPadHold(int code, bool held);

// Presses of pad buttons that stand for no key of the keyboard (the steps of a letter
// picker, a cancel where every key would be taken as an answer), in slots the game numbers
// for itself. They are input like the key hits: they travel in the key table below (so a
// recorded game keeps them), asking clears them, and FlushKeys and the Forget calls forget
// them.
constexpr int kPadActionCount = 8;
void HitPadAction(int action);
int PadActionHit(int action);

// Text typed since it was last taken, as the system composed it (UTF-8: Shift, the layout
// and dead keys applied). Taking it clears it; so do FlushKeys and the Forget calls, so that
// no typing meant for one screen lands in another. A key already held when the hits were
// forgotten or the keys flushed types nothing more (its auto-repeat) until it is let go and
// pressed again.
std::string TakeTypedText();
// Feeds the typed text: the event pump calls this, and so do tests that script typing.
void TypeText(const std::string& text);
// The event pump tells of a key's auto-repeat: the text it brings next is dropped when the
// key has been held since the hits were forgotten or the keys flushed.
void RepeatKey(int code);

// The whole table as the frame handlers read it: a recorded game keeps one of these per
// frame, and a replay puts each back before its frame, in place of the player's keys.
struct TKeyTable {
    std::array<int, kKeyCodeCount> hits{};
    std::array<bool, kKeyCodeCount> down{};  // held on the keyboard or by a pad
    std::string typedText;
    bool padLastUsed = false;
    std::array<int, kPadActionCount> padActions{};
};
TKeyTable KeyTableNow();
// Puts `table` in place of what the devices gave: its held keys count as held on the
// keyboard, and nothing is held by a pad.
void SetKeyTable(const TKeyTable& table);

// A count that moves on with every key pressed and every pad button or stick the game is
// told of (not with a key held, nor with presses that only wait unread): a title left
// alone is one on which it stands still.
std::uint32_t InputActivity();

// Which kind of device the player touched last: the prompts name the keys of that one.
enum class TInputDevice { Keyboard, Pad };
TInputDevice LastInputDevice();
// Notes the device used: a key press notes the keyboard by itself; the pad mapping notes
// the pad when one of its buttons or sticks moves.
void NoteInputDevice(TInputDevice device);
