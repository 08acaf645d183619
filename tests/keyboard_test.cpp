// The polled key table (hits, held keys, flushing) and the physical-key codes.
#include "platform/keyboard.h"
#include "platform/internal/keymap.h"

#include <SDL_scancode.h>
#include <gtest/gtest.h>

namespace {

constexpr int kFire = 162;   // left Control, the default fire key
constexpr int kThrust = 38;  // up arrow

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override { FlushKeys(); }
    void TearDown() override { FlushKeys(); }
};

TEST_F(KeyboardTest, EachPressIsOneHitAndAskingClearsIt) {
    for (int press = 0; press < 3; ++press) {
        PressKey(kFire);
        ReleaseKey(kFire);
    }
    EXPECT_EQ(KeyHit(kFire), 3);
    EXPECT_EQ(KeyHit(kFire), 0);
    // Asking one key leaves the others' hits alone.
    PressKey(kFire);
    PressKey(kThrust);
    EXPECT_EQ(KeyHit(kThrust), 1);
    EXPECT_EQ(KeyHit(kFire), 1);
}

TEST_F(KeyboardTest, HeldFlagFollowsPressAndReleaseAndIsNotClearedByAsking) {
    PressKey(kThrust);
    EXPECT_TRUE(KeyDown(kThrust));
    KeyHit(kThrust);
    EXPECT_TRUE(KeyDown(kThrust));
    ReleaseKey(kThrust);
    EXPECT_FALSE(KeyDown(kThrust));
}

TEST_F(KeyboardTest, AutoRepeatWhileHeldIsNotAnotherHit) {
    PressKey(kFire);
    PressKey(kFire);
    PressKey(kFire);
    EXPECT_EQ(KeyHit(kFire), 1);
    ReleaseKey(kFire);
    PressKey(kFire);
    EXPECT_EQ(KeyHit(kFire), 1);
}

TEST_F(KeyboardTest, FlushForgetsHitsAndHeldKeys) {
    PressKey(kFire);
    PressKey(kThrust);
    ReleaseKey(kThrust);
    FlushKeys();
    EXPECT_EQ(KeyHit(kFire), 0);
    EXPECT_EQ(KeyHit(kThrust), 0);
    EXPECT_FALSE(KeyDown(kFire));
    // A key still physically down after a flush counts again when next pressed.
    PressKey(kFire);
    EXPECT_EQ(KeyHit(kFire), 1);
}

TEST_F(KeyboardTest, CodesOutsideTheTableAreNeverHitNorHeld) {
    for (const int code : {-1, -1000, kKeyCodeCount, kKeyCodeCount + 1, 1 << 30}) {
        PressKey(code);
        EXPECT_EQ(KeyHit(code), 0) << code;
        EXPECT_FALSE(KeyDown(code)) << code;
        ReleaseKey(code);
    }
    // ... and leave the table itself untouched.
    for (int code = 0; code < kKeyCodeCount; ++code) EXPECT_EQ(KeyHit(code), 0) << code;
}

struct TScancodeCase {
    SDL_Scancode scancode;
    int keyCode;
};

TEST(KeyCodeFromScancode, PhysicalKeysGiveTheirVirtualKeyCodes) {
    // clang-format off
    const TScancodeCase cases[] = {
        {SDL_SCANCODE_A, 65},          {SDL_SCANCODE_Z, 90},           {SDL_SCANCODE_1, 49},
        {SDL_SCANCODE_0, 48},          {SDL_SCANCODE_F1, 112},         {SDL_SCANCODE_F12, 123},
        {SDL_SCANCODE_LEFT, 37},       {SDL_SCANCODE_UP, 38},          {SDL_SCANCODE_RIGHT, 39},
        {SDL_SCANCODE_DOWN, 40},       {SDL_SCANCODE_RETURN, 13},      {SDL_SCANCODE_KP_ENTER, 13},
        {SDL_SCANCODE_ESCAPE, 27},     {SDL_SCANCODE_SPACE, 32},       {SDL_SCANCODE_KP_0, 96},
        {SDL_SCANCODE_KP_9, 105},      {SDL_SCANCODE_KP_DIVIDE, 111},  {SDL_SCANCODE_LSHIFT, 160},
        {SDL_SCANCODE_RSHIFT, 161},    {SDL_SCANCODE_LCTRL, 162},      {SDL_SCANCODE_RCTRL, 163},
        {SDL_SCANCODE_LALT, 164},      {SDL_SCANCODE_RALT, 165},       {SDL_SCANCODE_SEMICOLON, 186},
        {SDL_SCANCODE_GRAVE, 192},     {SDL_SCANCODE_NONUSBACKSLASH, 226},
    };
    // clang-format on
    for (const TScancodeCase& c : cases)
        EXPECT_EQ(KeyCodeFromScancode(c.scancode), c.keyCode) << "scancode " << int(c.scancode);
}

TEST(KeyCodeFromScancode, UnknownOrOutOfRangeScancodesGiveZero) {
    for (const int scancode :
         {int(SDL_SCANCODE_UNKNOWN), int(SDL_SCANCODE_MUTE), -1, -100000, int(SDL_NUM_SCANCODES), 1 << 30})
        EXPECT_EQ(KeyCodeFromScancode(scancode), 0) << scancode;
}

// A pad holding a key and the keyboard holding it are two holds: letting go of one leaves
// the key down, a pad's hold is never a hit (a held stick must not leave menu hits), and a
// pad's tap is a hit that does not release the keyboard's hold.
TEST_F(KeyboardTest, PadHoldsAndTapsLiveBesideTheKeyboardsOwn) {
    SetPadHold(kThrust, true);
    EXPECT_TRUE(KeyDown(kThrust));
    EXPECT_EQ(KeyHit(kThrust), 0);

    PressKey(kThrust);
    EXPECT_EQ(KeyHit(kThrust), 1);
    SetPadHold(kThrust, false);
    EXPECT_TRUE(KeyDown(kThrust)) << "the keyboard still holds it";
    SetPadHold(kThrust, true);
    ReleaseKey(kThrust);
    EXPECT_TRUE(KeyDown(kThrust)) << "the pad still holds it";
    SetPadHold(kThrust, false);
    EXPECT_FALSE(KeyDown(kThrust));

    PressKey(kFire);
    EXPECT_EQ(KeyHit(kFire), 1);
    HitKey(kFire);
    HitKey(kFire);
    EXPECT_TRUE(KeyDown(kFire));
    EXPECT_EQ(KeyHit(kFire), 2);

    SetPadHold(kThrust, true);
    FlushKeys();
    EXPECT_FALSE(KeyDown(kThrust));
    for (const int code : {-1, kKeyCodeCount}) {
        HitKey(code);
        SetPadHold(code, true);
        EXPECT_EQ(KeyHit(code), 0);
        EXPECT_FALSE(KeyDown(code));
    }
}

}  // namespace
