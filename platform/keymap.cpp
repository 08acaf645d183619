// The keyboard's one table of keys: for each key code, its display name and the SDL
// scancodes that give it. The event pump turns scancodes into codes with it, and the
// options screen names the bound keys with it. Scancodes name the physical key, so the
// controls stay where the player's fingers expect them whatever the keyboard layout.
#include "platform/internal/keymap.h"

#include "platform/keyboard.h"

#include <SDL.h>

#include <array>
#include <string_view>

namespace {

// A key code, its name ("" for none) and the physical keys that give it (none, for a code
// that has a name but that no key sends).
struct TKey {
    int code;
    std::string_view name;
    std::array<SDL_Scancode, 3> scancodes;  // SDL_SCANCODE_UNKNOWN fills the unused places
};

// Each code has the value the same key has always had on Windows keyboards (the saved
// options are in those codes), and the name the options screen has always shown for it.
// In rising order of code, each code once. The generic Shift, Control and Alt (16..18)
// are not here: Shift and Control are read as their left and right codes.
constexpr TKey kKeys[] = {
    // clang-format off
    {VK_BACK, "BACKSPACE", {SDL_SCANCODE_BACKSPACE}},
    {9, "TAB", {SDL_SCANCODE_TAB}},
    {12, "CLEAR", {SDL_SCANCODE_CLEAR, SDL_SCANCODE_KP_CLEAR}},
    {VK_RETURN, "ENTER", {SDL_SCANCODE_RETURN, SDL_SCANCODE_RETURN2, SDL_SCANCODE_KP_ENTER}},
    {VK_PAUSE, "PAUSE", {SDL_SCANCODE_PAUSE}},
    {20, "CAPS LOCK", {SDL_SCANCODE_CAPSLOCK}},
    {VK_ESCAPE, "ESCAPE", {SDL_SCANCODE_ESCAPE}},
    {VK_SPACE, "SPACE", {SDL_SCANCODE_SPACE}},
    {33, "PAGE UP", {SDL_SCANCODE_PAGEUP}},
    {34, "PAGE DOWN", {SDL_SCANCODE_PAGEDOWN}},
    {35, "END", {SDL_SCANCODE_END}},
    {36, "HOME", {SDL_SCANCODE_HOME}},
    {VK_LEFT, "LEFT", {SDL_SCANCODE_LEFT}},
    {VK_UP, "UP", {SDL_SCANCODE_UP}},
    {VK_RIGHT, "RIGHT", {SDL_SCANCODE_RIGHT}},
    {VK_DOWN, "DOWN", {SDL_SCANCODE_DOWN}},
    {41, "SELECT", {SDL_SCANCODE_SELECT}},
    {42, "PRINT", {}},  // named, but no key of today's keyboards sends it
    {43, "EXECUTE", {SDL_SCANCODE_EXECUTE}},
    {44, "SCREEN", {SDL_SCANCODE_PRINTSCREEN}},
    {45, "INSERT", {SDL_SCANCODE_INSERT}},
    {46, "DELETE", {SDL_SCANCODE_DELETE}},
    {47, "HELP", {SDL_SCANCODE_HELP}},
    {48, "0", {SDL_SCANCODE_0}},
    {49, "1", {SDL_SCANCODE_1}},
    {50, "2", {SDL_SCANCODE_2}},
    {51, "3", {SDL_SCANCODE_3}},
    {52, "4", {SDL_SCANCODE_4}},
    {53, "5", {SDL_SCANCODE_5}},
    {54, "6", {SDL_SCANCODE_6}},
    {55, "7", {SDL_SCANCODE_7}},
    {56, "8", {SDL_SCANCODE_8}},
    {57, "9", {SDL_SCANCODE_9}},
    {65, "A", {SDL_SCANCODE_A}},
    {66, "B", {SDL_SCANCODE_B}},
    {67, "C", {SDL_SCANCODE_C}},
    {68, "D", {SDL_SCANCODE_D}},
    {69, "E", {SDL_SCANCODE_E}},
    {70, "F", {SDL_SCANCODE_F}},
    {71, "G", {SDL_SCANCODE_G}},
    {72, "H", {SDL_SCANCODE_H}},
    {73, "I", {SDL_SCANCODE_I}},
    {74, "J", {SDL_SCANCODE_J}},
    {75, "K", {SDL_SCANCODE_K}},
    {76, "L", {SDL_SCANCODE_L}},
    {VK_M, "M", {SDL_SCANCODE_M}},
    {78, "N", {SDL_SCANCODE_N}},
    {79, "O", {SDL_SCANCODE_O}},
    {80, "P", {SDL_SCANCODE_P}},
    {81, "Q", {SDL_SCANCODE_Q}},
    {82, "R", {SDL_SCANCODE_R}},
    {83, "S", {SDL_SCANCODE_S}},
    {84, "T", {SDL_SCANCODE_T}},
    {85, "U", {SDL_SCANCODE_U}},
    {86, "V", {SDL_SCANCODE_V}},
    {87, "W", {SDL_SCANCODE_W}},
    {88, "X", {SDL_SCANCODE_X}},
    {89, "Y", {SDL_SCANCODE_Y}},
    {90, "Z", {SDL_SCANCODE_Z}},
    {91, "SYS KEY (LEFT)", {SDL_SCANCODE_LGUI}},
    {92, "SYS KEY (RIGHT)", {SDL_SCANCODE_RGUI}},
    {93, "", {SDL_SCANCODE_APPLICATION}},  // the menu key: a code, no name
    {96, "NUMPAD 0", {SDL_SCANCODE_KP_0}},
    {97, "NUMPAD 1", {SDL_SCANCODE_KP_1}},
    {98, "NUMPAD 2", {SDL_SCANCODE_KP_2}},
    {99, "NUMPAD 3", {SDL_SCANCODE_KP_3}},
    {100, "NUMPAD 4", {SDL_SCANCODE_KP_4}},
    {101, "NUMPAD 5", {SDL_SCANCODE_KP_5}},
    {102, "NUMPAD 6", {SDL_SCANCODE_KP_6}},
    {103, "NUMPAD 7", {SDL_SCANCODE_KP_7}},
    {104, "NUMPAD 8", {SDL_SCANCODE_KP_8}},
    {105, "NUMPAD 9", {SDL_SCANCODE_KP_9}},
    {106, "NUMPAD MULT", {SDL_SCANCODE_KP_MULTIPLY}},
    {VK_NUMPAD_ADD, "NUMPAD ADD", {SDL_SCANCODE_KP_PLUS}},
    {108, "NUMPAD SLASH", {}},  // named, but no key sends it
    {VK_NUMPAD_SUBTRACT, "NUMPAD SUB", {SDL_SCANCODE_KP_MINUS}},
    {110, "NUMPAD DECIMAL", {SDL_SCANCODE_KP_PERIOD}},
    {111, "NUMPAD DIVIDE", {SDL_SCANCODE_KP_DIVIDE}},
    {112, "F1", {SDL_SCANCODE_F1}},
    {VK_F2, "F2", {SDL_SCANCODE_F2}},
    {114, "F3", {SDL_SCANCODE_F3}},
    {115, "F4", {SDL_SCANCODE_F4}},
    {116, "F5", {SDL_SCANCODE_F5}},
    {117, "F6", {SDL_SCANCODE_F6}},
    {118, "F7", {SDL_SCANCODE_F7}},
    {119, "F8", {SDL_SCANCODE_F8}},
    {120, "F9", {SDL_SCANCODE_F9}},
    {121, "F10", {SDL_SCANCODE_F10}},
    {122, "F11", {SDL_SCANCODE_F11}},
    {123, "F12", {SDL_SCANCODE_F12}},
    {144, "NUM LOCK", {SDL_SCANCODE_NUMLOCKCLEAR}},
    {145, "SCROLL LOCK", {SDL_SCANCODE_SCROLLLOCK}},
    {VK_LSHIFT, "LEFT SHIFT", {SDL_SCANCODE_LSHIFT}},
    {161, "RIGHT SHIFT", {SDL_SCANCODE_RSHIFT}},
    {VK_LCONTROL, "LEFT CONTROL", {SDL_SCANCODE_LCTRL}},
    {163, "RIGHT CONTROL", {SDL_SCANCODE_RCTRL}},
    {164, "LEFT ALT", {SDL_SCANCODE_LALT}},
    {165, "RIGHT ALT ", {SDL_SCANCODE_RALT}},  // the trailing blank the game has always shown
    {186, "SEMI-COLON", {SDL_SCANCODE_SEMICOLON}},
    {VK_EQUALS, "", {SDL_SCANCODE_EQUALS}},
    {188, "COMMA", {SDL_SCANCODE_COMMA}},
    {VK_MINUS, "", {SDL_SCANCODE_MINUS}},
    {190, "PERIOD", {SDL_SCANCODE_PERIOD}},
    {191, "SLASH", {SDL_SCANCODE_SLASH}},
    {192, "TILDE", {SDL_SCANCODE_GRAVE}},
    {219, "OPEN BRACKET", {SDL_SCANCODE_LEFTBRACKET}},
    // On ISO keyboards the key left of Enter is in the place of the US backslash.
    {220, "", {SDL_SCANCODE_BACKSLASH, SDL_SCANCODE_NONUSHASH}},
    {221, "CLOSE BRACKET", {SDL_SCANCODE_RIGHTBRACKET}},
    {222, "QUOTES", {SDL_SCANCODE_APOSTROPHE}},
    // The extra key beside the left Shift on ISO keyboards.
    {226, "BACKSLASH", {SDL_SCANCODE_NONUSBACKSLASH}},
    // clang-format on
};

constexpr bool CodesRiseAndFit() {
    int previous = -1;
    for (const TKey& key : kKeys) {
        if (key.code <= previous || key.code >= kKeyCodeCount) return false;
        previous = key.code;
    }
    return true;
}
static_assert(CodesRiseAndFit(), "each key code once, in rising order, inside the key table");

// Indexed by scancode, built once at compile time; 0 for keys the game has no code for.
constexpr std::array<unsigned char, SDL_NUM_SCANCODES> BuildKeyCodes() {
    std::array<unsigned char, SDL_NUM_SCANCODES> table{};
    for (const TKey& key : kKeys) {
        for (const SDL_Scancode scancode : key.scancodes) {
            if (scancode != SDL_SCANCODE_UNKNOWN) table[scancode] = static_cast<unsigned char>(key.code);
        }
    }
    return table;
}

// Indexed by key code, built once at compile time.
constexpr std::array<std::string_view, kKeyCodeCount> BuildKeyNames() {
    std::array<std::string_view, kKeyCodeCount> table{};
    for (const TKey& key : kKeys) table[key.code] = key.name;
    return table;
}

constexpr std::array<unsigned char, SDL_NUM_SCANCODES> kKeyCodes = BuildKeyCodes();
constexpr std::array<std::string_view, kKeyCodeCount> kKeyNames = BuildKeyNames();

}  // namespace

int KeyCodeFromScancode(int scancode) {
    if (scancode < 0 || scancode >= static_cast<int>(kKeyCodes.size())) return 0;
    return kKeyCodes[scancode];
}

std::string_view KeyName(int code) {
    if (code < 0 || code >= static_cast<int>(kKeyNames.size())) return {};
    return kKeyNames[code];
}
