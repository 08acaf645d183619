// The settings: key names, the working copy, the file "game.opt" and its short and long
// forms, the key scan, and the copy into the game-wide globals.
#include "records/options.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/keyboard.h"
#include "state/game_values.h"
#include "tests/system_support.h"
#include "tests/test_support.h"

namespace {

// Puts the screen value and the six keys into one array, screen first, so a single comparison
// covers all seven settings.
TSettings Current(const TGameOptions& game) { return SettingsOf(game.screen, game.keys); }

TSettings Working(const TGameOptions& game) { return SettingsOf(game.editScreen, game.editKeys); }

// Writes only the values in force and leaves the working copy alone. BindingsOf takes the whole
// array, screen value included, so the keys start at index 1.
void SetCurrent(TGameOptions& game, const TSettings& values) {
    game.screen = values[0];
    game.keys = BindingsOf(values);
}

// The screen value, then the six keys in file order: 162 is the left Control key (Fire), 160 the
// left Shift key, and 38 is UP.
constexpr TSettings kDefaults = {0, 162, 160, 38, 40, 37, 39};

TEST(KeyNames, SpotChecksIncludingTheTrailingBlankAndTheUnnamedCodes) {
    // clang-format off
    const struct {
        int code;
        const char* name;
    } cases[] = {
        {8, "BACKSPACE"},      {13, "ENTER"},        {27, "ESCAPE"},       {32, "SPACE"},
        {47, "HELP"},          {48, "0"},            {57, "9"},            {65, "A"},
        {90, "Z"},             {91, "SYS KEY (LEFT)"}, {96, "NUMPAD 0"},   {105, "NUMPAD 9"},
        {111, "NUMPAD DIVIDE"}, {112, "F1"},         {123, "F12"},         {160, "LEFT SHIFT"},
        {162, "LEFT CONTROL"}, {165, "RIGHT ALT "},  {186, "SEMI-COLON"},  {226, "BACKSLASH"},
        // The generic Shift, Control and Alt, the = and - keys, and the gaps have no name.
        {0, ""},               {16, ""},             {17, ""},             {18, ""},
        {124, ""},             {143, ""},            {187, ""},            {189, ""},
        {220, ""},             {237, ""},            {250, ""},
    };
    // clang-format on
    for (const auto& entry : cases) EXPECT_EQ(KeyName(entry.code), entry.name) << "code " << entry.code;
    // The count catches a name gained or lost at a code that the spot checks above don't list.
    int named = 0;
    for (int code = 0; code < kKeyCodeCount; ++code) named += KeyName(code).empty() ? 0 : 1;
    EXPECT_EQ(named, 106);
}

TEST(KeyNames, CodesOutsideTheTableHaveTheEmptyName) {
    // 250 was looked up above as an unnamed code, and 251 is the first one past it. Load keeps
    // values such as -7 or 1000000 as they are, so a lookup has to cope with any int.
    for (const int code : {-5, -1, 251, 255, 256, 1000000}) EXPECT_EQ(KeyName(code), "") << "code " << code;
}

TEST(GameOptions, StartsAtZeroAndDefaultsGoOnlyWhereAsked) {
    TGameOptions game;
    EXPECT_EQ(Current(game), TSettings{});
    EXPECT_EQ(Working(game), TSettings{});
    EXPECT_EQ(game.fileName, "game.opt");

    // The two calls are checked one after the other: the working copy takes the defaults while the
    // values in force are still zero.
    game.SetEditDefaults();
    EXPECT_EQ(Working(game), kDefaults);
    EXPECT_EQ(Current(game), TSettings{});
    game.SetDefaults();
    EXPECT_EQ(Current(game), kDefaults);
}

TEST(GameOptions, EditAndCommitCopyEveryFieldToItsOwnCounterpart) {
    TGameOptions game;
    // Each field gets a different number, so two fields swapped in the copy would fail the
    // comparison.
    SetCurrent(game, {1, 11, 12, 13, 14, 15, 16});
    game.BeginEdit();
    EXPECT_EQ(Working(game), (TSettings{1, 11, 12, 13, 14, 15, 16}));

    // Changes to the working copy must not reach the values in force before CommitEdit.
    game.editScreen = 0;
    game.editKeys = BindingsOf({0, 21, 22, 23, 24, 25, 26});
    EXPECT_EQ(Current(game), (TSettings{1, 11, 12, 13, 14, 15, 16}));
    game.CommitEdit();
    EXPECT_EQ(Current(game), (TSettings{0, 21, 22, 23, 24, 25, 26}));
}

TEST(GameOptionsFile, TheDefaultsAreWrittenAsTwentyEightLittleEndianBytes) {
    TTemporaryFolder folder;
    TGameOptions game;
    game.SetDefaults();
    game.Save();
    // Seven values of four bytes, low byte first: 162 is 0xA2 at offset 4, 160 is 0xA0 at offset
    // 8, 38 is 0x26 at offset 12.
    const TBytes expected = {0x00, 0, 0,    0, 0xA2, 0, 0,    0, 0xA0, 0, 0,    0, 0x26, 0,
                             0,    0, 0x28, 0, 0,    0, 0x25, 0, 0,    0, 0x27, 0, 0,    0};
    EXPECT_EQ(ReadFileBytes("game.opt"), expected);
}

TEST(GameOptionsFile, ShortAndLongFilesReadAsZerosPastTheEndAndIgnoreTheRest) {
    TBytes full = OptionsFileBytes({2, 65, -7, 0x7FFFFFFF, 300, 1000000, 237});
    TBytes longer = full;
    // Twelve nonzero bytes make 28 + 12 = 40, so reading any of them into a setting would change
    // the result.
    for (std::uint8_t extra = 1; extra <= 12; ++extra) longer.push_back(extra);
    const struct {
        const char* what;
        TBytes bytes;
        TSettings expected;
    } cases[] = {
        {"empty file", {}, {0, 0, 0, 0, 0, 0, 0}},
        {"two bytes", {0x01, 0x00}, {1, 0, 0, 0, 0, 0, 0}},
        // The fire value is cut short: its two bytes present are its low-order bytes.
        {"six bytes", {0x01, 0, 0, 0, 0x34, 0x12}, {1, 0x1234, 0, 0, 0, 0, 0}},
        {"28 bytes, no range test", full, {2, 65, -7, 0x7FFFFFFF, 300, 1000000, 237}},
        {"40 bytes", longer, {2, 65, -7, 0x7FFFFFFF, 300, 1000000, 237}},
    };
    for (const auto& entry : cases) {
        TTemporaryFolder folder;
        WriteFileBytes("game.opt", entry.bytes);
        TGameOptions game;
        SetCurrent(game, {9, 9, 9, 9, 9, 9, 9});  // whatever was there must be replaced
        game.Load();
        EXPECT_EQ(Current(game), entry.expected) << entry.what;
    }
}

TEST(GameOptionsFile, SavingAfterALongFileRewritesItAsTwentyEightBytes) {
    TTemporaryFolder folder;
    TBytes longer = OptionsFileBytes({1, 65, 66, 67, 68, 69, 70});
    // Copied before the padding goes on, as this is what Save must leave: the file has to shrink
    // from 40 bytes to 28.
    const TBytes first28 = longer;
    for (int extra = 0; extra < 12; ++extra) longer.push_back(0xEE);
    WriteFileBytes("game.opt", longer);
    TGameOptions game;
    game.Load();
    game.Save();
    EXPECT_EQ(ReadFileBytes("game.opt"), first28);
}

TEST(GameOptionsFile, AMissingFileGivesTheDefaultsAndCreatesNothing) {
    TTemporaryFolder folder;
    TGameOptions game;
    // Fives differ from both zeros and defaults, so the check shows that Load replaced them. A
    // missing file gives the defaults, whereas an empty one gives zeros.
    SetCurrent(game, {5, 5, 5, 5, 5, 5, 5});
    game.Load();
    EXPECT_EQ(Current(game), kDefaults);
    EXPECT_TRUE(folder.FileNames().empty());
}

TEST(GameOptionsFile, AFailedSaveLeavesTheOldFileWhole) {
    TTemporaryFolder folder;
    const TBytes old = OptionsFileBytes({1, 65, 66, 67, 68, 69, 70});
    WriteFileBytes("game.opt", old);
    TGameOptions game;
    game.SetDefaults();
    // Ten bytes is less than the 28 needed, so the write can't complete.
    WithFileSizeLimit(10, [&] { game.Save(); });
    EXPECT_EQ(ReadFileBytes("game.opt"), old);
    // Nothing half-written may stay in the folder beside the old file.
    EXPECT_EQ(folder.FileNames(), std::vector<std::string>{"game.opt"});
}

TEST(ScanKeyHit, ReturnsTheLowestHitCodeAndLeavesHigherHitsPending) {
    FlushKeys();
    // Tapped in descending order to show that the scan goes by code, not by time.
    Tap(65);  // A
    Tap(38);  // UP
    EXPECT_EQ(TGameOptions::ScanKeyHit(), 38);
    EXPECT_EQ(KeyHit(65), 1);
    // KeyHit above used up the hit on 65, so nothing is left. The scan then returns 238, one past
    // the last code it asks about.
    EXPECT_EQ(TGameOptions::ScanKeyHit(), 238);
    FlushKeys();
}

TEST(ScanKeyHit, ReachesCode237ButNotBeyond) {
    FlushKeys();
    Hold(240);
    Hold(237);
    EXPECT_EQ(TGameOptions::ScanKeyHit(), 237);
    // 237 is still held, but its one hit was taken by the first scan.
    EXPECT_EQ(TGameOptions::ScanKeyHit(), 238);
    EXPECT_EQ(KeyHit(240), 1);  // never asked, so still pending
    FlushKeys();
}

TEST(LoadOptions, CopiesEachSettingIntoItsGlobal) {
    TTemporaryFolder folder;
    WriteFileBytes("game.opt", OptionsFileBytes({2, 11, 12, 13, 14, 15, 16}));
    // This object is shared by the whole program, so it is reset before and after to keep settings
    // from passing between tests.
    options = TGameOptions();
    LoadOptions();
    EXPECT_EQ(Current(options), (TSettings{2, 11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(GlobalSettings(), (TSettings{2, 11, 12, 13, 14, 15, 16}));
    options = TGameOptions();
}

}  // namespace
