// The settings object, the file "game.opt" and the copy of the settings into the
// game-wide globals.
#include "records/options.h"

#include "platform/files.h"
#include "platform/keyboard.h"
#include "state/game_values.h"
#include "state/outside_reads.h"

TGameOptions options;

namespace {

// The defaults a first run gets: a window, Left Control fires, Left Shift shields, the arrow
// keys steer. Control and Shift are read as their left-hand codes, never the generic 16 and 17.
constexpr std::int32_t kDefaultScreen = 0;
constexpr TBindings kDefaultKeys = {{VK_LCONTROL, VK_LSHIFT, VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT}};

}  // namespace

void TGameOptions::SetDefaults() {
    screen = kDefaultScreen;
    keys = kDefaultKeys;
}

void TGameOptions::SetEditDefaults() {
    editScreen = kDefaultScreen;
    editKeys = kDefaultKeys;
}

void TGameOptions::BeginEdit() {
    editScreen = screen;
    editKeys = keys;
}

void TGameOptions::CommitEdit() {
    screen = editScreen;
    keys = editKeys;
}

TWriteResult TGameOptions::Save() {
    TFileWriter file;
    // A failed open shows in Close's answer; the writes before it do nothing then.
    file.Open(fileName);
    file.WriteInt(screen);
    for (const std::int32_t code : keys.codes) file.WriteInt(code);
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
    screen = file.ReadInt();
    for (std::int32_t& code : keys.codes) code = file.ReadInt();
    file.Close();
}

int TGameOptions::ScanKeyHit() {
    // Stop at the first hit so that keys above it keep theirs for whoever asks next.
    for (int code = 0; code < kScanKeyCount; ++code) {
        if (KeyHit(code) > 0) return code;
    }
    return kScanKeyCount;
}

void LoadOptions() {
    options.Load();
    // Read back after a save in the middle of a game, these are what the rules play with
    // from then on: they come through the rules' door to the outside.
    options.screen = ReadOutside(TOutsideRead::OptionsFile, options.screen);
    for (std::int32_t& code : options.keys.codes) code = ReadOutside(TOutsideRead::OptionsFile, code);
    screenMode = options.screen;
    keys = options.keys;
}

void ResetOptions() { options = TGameOptions(); }
