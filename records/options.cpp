// The settings object, its key-name table, the file "game.opt" and the copy of the
// settings into the game-wide globals.
#include "records/options.h"

#include "platform/files.h"
#include "platform/keyboard.h"
#include "state/game_values.h"

TGameOptions options;

namespace {

// One setting: its current value, its working copy and its default. The table keeps the
// order of the file and of the options screen's rows.
struct TSetting {
    std::int32_t TGameOptions::*current;
    std::int32_t TGameOptions::*edit;
    std::int32_t defaultValue;
};

// The defaults a first run gets: a window, Left Control fires, Left Shift shields, the arrow
// keys steer. Control and Shift are read as their left-hand codes, never the generic 16 and 17.
constexpr TSetting kSettings[] = {
    {&TGameOptions::screen, &TGameOptions::editScreen, 0},
    {&TGameOptions::fire, &TGameOptions::editFire, VK_LCONTROL},
    {&TGameOptions::shield, &TGameOptions::editShield, VK_LSHIFT},
    {&TGameOptions::thrust, &TGameOptions::editThrust, VK_UP},
    {&TGameOptions::reverseThrust, &TGameOptions::editReverseThrust, VK_DOWN},
    {&TGameOptions::rotateLeft, &TGameOptions::editRotateLeft, VK_LEFT},
    {&TGameOptions::rotateRight, &TGameOptions::editRotateRight, VK_RIGHT},
};

struct TNamedKey {
    int code;
    const char* name;
};

// The keys with a name of their own; the digits, letters, keypad digits and function keys
// are filled in by rule. "RIGHT ALT " keeps the trailing blank the game has always shown.
// clang-format off
constexpr TNamedKey kNamedKeys[] = {
    {8, "BACKSPACE"},       {9, "TAB"},          {12, "CLEAR"},          {13, "ENTER"},
    {19, "PAUSE"},          {20, "CAPS LOCK"},   {27, "ESCAPE"},         {32, "SPACE"},
    {33, "PAGE UP"},        {34, "PAGE DOWN"},   {35, "END"},            {36, "HOME"},
    {37, "LEFT"},           {38, "UP"},          {39, "RIGHT"},          {40, "DOWN"},
    {41, "SELECT"},         {42, "PRINT"},       {43, "EXECUTE"},        {44, "SCREEN"},
    {45, "INSERT"},         {46, "DELETE"},      {47, "HELP"},
    {91, "SYS KEY (LEFT)"}, {92, "SYS KEY (RIGHT)"},
    {106, "NUMPAD MULT"},   {107, "NUMPAD ADD"}, {108, "NUMPAD SLASH"},  {109, "NUMPAD SUB"},
    {110, "NUMPAD DECIMAL"}, {111, "NUMPAD DIVIDE"},
    {144, "NUM LOCK"},      {145, "SCROLL LOCK"},
    {160, "LEFT SHIFT"},    {161, "RIGHT SHIFT"}, {162, "LEFT CONTROL"}, {163, "RIGHT CONTROL"},
    {164, "LEFT ALT"},      {165, "RIGHT ALT "},
    {186, "SEMI-COLON"},    {188, "COMMA"},      {190, "PERIOD"},        {191, "SLASH"},
    {192, "TILDE"},         {219, "OPEN BRACKET"}, {221, "CLOSE BRACKET"}, {222, "QUOTES"},
    {226, "BACKSLASH"},
};
// clang-format on

const std::string kNoName;

}  // namespace

TGameOptions::TGameOptions() {
    for (const TNamedKey& key : kNamedKeys) keyNames[key.code] = key.name;
    for (int digit = 0; digit <= 9; ++digit) {
        keyNames[48 + digit] = std::string(1, static_cast<char>('0' + digit));
        keyNames[96 + digit] = "NUMPAD " + std::string(1, static_cast<char>('0' + digit));
    }
    for (int letter = 0; letter < 26; ++letter) {
        keyNames[65 + letter] = std::string(1, static_cast<char>('A' + letter));
    }
    for (int number = 1; number <= 12; ++number) {
        keyNames[111 + number] = "F" + std::to_string(number);
    }
}

void TGameOptions::SetDefaults() {
    for (const TSetting& setting : kSettings) this->*setting.current = setting.defaultValue;
}

void TGameOptions::SetEditDefaults() {
    for (const TSetting& setting : kSettings) this->*setting.edit = setting.defaultValue;
}

void TGameOptions::BeginEdit() {
    for (const TSetting& setting : kSettings) this->*setting.edit = this->*setting.current;
}

void TGameOptions::CommitEdit() {
    for (const TSetting& setting : kSettings) this->*setting.current = this->*setting.edit;
}

TWriteResult TGameOptions::Save() {
    TFileWriter file;
    // A failed open shows in Close's answer; the writes before it do nothing then.
    file.Open(fileName);
    for (const TSetting& setting : kSettings) file.WriteInt(this->*setting.current);
    return file.Close();
}

void TGameOptions::Load() {
    TFileReader file;
    if (!file.Open(fileName)) {
        SetDefaults();
        return;
    }
    // A short file reads as zeros past its end, and anything after 28 bytes is ignored;
    // values are taken as they stand, so a hand-edited file can bind any code.
    for (const TSetting& setting : kSettings) this->*setting.current = file.ReadInt();
    file.Close();
}

int TGameOptions::ScanKeyHit() {
    // Stop at the first hit so that keys above it keep theirs for whoever asks next.
    for (int code = 0; code < kScanKeyCount; ++code) {
        if (KeyHit(code) > 0) return code;
    }
    return kScanKeyCount;
}

const std::string& TGameOptions::KeyName(int code) const {
    if (code < 0 || code >= kKeyNameCount) return kNoName;
    return keyNames[code];
}

void LoadOptions() {
    options.Load();
    screenMode = options.screen;
    keyFire = options.fire;
    keyShield = options.shield;
    keyThrust = options.thrust;
    keyReverseThrust = options.reverseThrust;
    keyRotateLeft = options.rotateLeft;
    keyRotateRight = options.rotateRight;
}

void ResetOptions() { options = TGameOptions(); }
