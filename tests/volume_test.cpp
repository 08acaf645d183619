// The volume keys and "sound.opt": what the keys do to the mixer and the file, where a key
// that means something else on its screen is left to that screen, the notice in the corner,
// and what a damaged, missing or unwritable file gives.
#include "playfield/play_field.h"
#include "shell/volume_keys.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/keyboard.h"
#include "platform/sound.h"
#include "playfield/missile.h"
#include "playfield/ship.h"
#include "records/options.h"
#include "records/options_screen.h"
#include "records/sound_settings.h"
#include "shell/flow.h"
#include "shell/frame.h"
#include "shell/screen_handover.h"
#include "state/assets.h"
#include "state/game_values.h"
#include "tests/scenario.h"
#include "tests/test_support.h"

namespace {

constexpr int kVolumeKeyCodes[] = {VK_M, VK_MINUS, VK_EQUALS, VK_NUMPAD_SUBTRACT, VK_NUMPAD_ADD};

TBytes Text(const std::string& text) { return TBytes(text.begin(), text.end()); }

// "sound.opt" as the game writes it.
TBytes SoundFileBytes(int volume, bool muted) {
    return Text("volume " + std::to_string(volume) + "\r\n" + (muted ? "sound off" : "sound on") + "\r\n");
}

// The mixer's master volume the settings should give: 0..MIX_MAX_VOLUME.
int MixerLevelFor(int volume, bool muted) {
    return muted ? 0 : static_cast<int>(std::lround(volume * MIX_MAX_VOLUME / static_cast<double>(kVolumeSteps)));
}

class VolumeKeys : public GameScenario {
protected:
    void SetUp() override {
        GameScenario::SetUp();
        // The scenario tests play on SDL's dummy audio device; a sound test run before in the
        // same process may have closed it.
        ASSERT_TRUE(InitAudio());
    }
    // The settings in force, in the mixer and in the file all agree on these.
    static void ExpectSound(int volume, bool muted) {
        EXPECT_EQ(soundSettings.volume, volume);
        EXPECT_EQ(soundSettings.muted, muted);
        EXPECT_EQ(Mix_MasterVolume(-1), MixerLevelFor(volume, muted));
    }
    static void ExpectNoVolumeHitsPending() {
        for (const int code : kVolumeKeyCodes) EXPECT_EQ(KeyHit(code), 0) << "key " << code;
    }
};

// Each key press is one step; the file holds what the mixer plays at, and a new run (start-up
// reading the file again) goes on from there. The options file stays as it was.
TEST_F(VolumeKeys, StepAndMuteTheMixerAndKeepTheSettingsInTheirOwnFile) {
    const struct {
        const char* what;
        std::vector<SDL_Scancode> keys;
        int volume;
        bool muted;
    } cases[] = {
        {"minus three times", {SDL_SCANCODE_MINUS, SDL_SCANCODE_MINUS, SDL_SCANCODE_MINUS}, 7, false},
        {"the keypad's minus, then its plus",
         {SDL_SCANCODE_KP_MINUS, SDL_SCANCODE_KP_MINUS, SDL_SCANCODE_KP_PLUS},
         9,
         false},
        {"equals at full volume stays full", {SDL_SCANCODE_EQUALS}, 10, false},
        {"down to nothing and no further", std::vector<SDL_Scancode>(12, SDL_SCANCODE_MINUS), 0, false},
        {"M turns the sound off", {SDL_SCANCODE_M}, 10, true},
        {"M again turns it back on", {SDL_SCANCODE_M, SDL_SCANCODE_M}, 10, false},
        {"the volume steps while off, and is heard once on",
         {SDL_SCANCODE_M, SDL_SCANCODE_MINUS, SDL_SCANCODE_MINUS, SDL_SCANCODE_M},
         8,
         false},
        {"minus, then off", {SDL_SCANCODE_MINUS, SDL_SCANCODE_M}, 9, true},
    };
    const TBytes options = OptionsFileBytes({0, 65, 66, 67, 68, 69, 70});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove("sound.opt");
        WriteFileBytes("game.opt", options);
        ResetAsStartUp();
        ExpectSound(10, false);
        // Each press in a frame of its own, as a player's; the last frame shows the result.
        for (const SDL_Scancode key : c.keys) {
            PressOnKeyboard(key);
            Frames(1);
        }
        ExpectSound(c.volume, c.muted);
        ExpectNoVolumeHitsPending();
        EXPECT_EQ(ReadFileBytes("sound.opt"), SoundFileBytes(c.volume, c.muted));
        EXPECT_EQ(ReadFileBytes("game.opt"), options);

        SetSoundVolume(1.0f);  // as a new run's mixer starts
        ResetAsStartUp();
        ExpectSound(c.volume, c.muted);
    }
}

// A volume key is the screen's own where the screen gives it a meaning; everywhere else it
// steps the volume. Minus bound to Fire is the case of a ship control; M the letter of a
// name.
TEST_F(VolumeKeys, AKeyThatMeansSomethingElseOnItsScreenIsLeftToIt) {
    const auto inPlay = [] {
        StartGame();
        ClearField();
    };
    const auto atNameEntry = [] {
        StartGame();
        game.shipsLeft = 1;
        shield.charge = 1;
        Hold(keys[TControl::Shield]);
        Frames(1);
        Release(keys[TControl::Shield]);
        game.score = 600;
        Frames(kGameOverGuardFrames);
        ASSERT_EQ(game.state, STATE_SHIP_LOST);
    };
    const struct {
        const char* what;
        bool minusFires;
        std::function<void()> reach;
        std::function<void()> press;
        int volume;
        bool muted;
        std::string name;
        int missiles;
    } cases[] = {
        {"minus on the title", false, [] {}, [] { PressOnKeyboard(SDL_SCANCODE_MINUS); }, 9, false, "", 0},
        {"M on the title", false, [] {}, [] { PressOnKeyboard(SDL_SCANCODE_M); }, 10, true, "", 0},
        {"minus in play", false, inPlay, [] { PressOnKeyboard(SDL_SCANCODE_MINUS); }, 9, false, "", 0},
        {"minus in play, bound to Fire", true, inPlay, [] { PressOnKeyboard(SDL_SCANCODE_MINUS); }, 10, false, "", 1},
        {"the keypad's minus in play, minus bound to Fire", true, inPlay,
         [] { PressOnKeyboard(SDL_SCANCODE_KP_MINUS); }, 9, false, "", 0},
        {"minus paused, bound to Fire", true,
         [&] {
             inPlay();
             Tap(VK_PAUSE);
             Frames(1);
             ASSERT_EQ(game.state, STATE_PAUSED);
         },
         [] { PressOnKeyboard(SDL_SCANCODE_MINUS); }, 9, false, "", 0},
        {"M typed into a high-score name", false, atNameEntry, [] { PressOnKeyboard(SDL_SCANCODE_M, "m"); }, 10, false,
         "M", 0},
        // While a name is typed no volume key acts: the letters are the name's.
        {"minus at the name entry", false, atNameEntry, [] { PressOnKeyboard(SDL_SCANCODE_MINUS, "-"); }, 10, false, "",
         0},
        {"the keypad's plus at the name entry", false, atNameEntry, [] { PressOnKeyboard(SDL_SCANCODE_KP_PLUS, "+"); },
         10, false, "", 0},
        // M typed into a name and the name kept: the title that follows finds no M to act on.
        {"M typed into a name, then Enter", false,
         [&] {
             atNameEntry();
             PressOnKeyboard(SDL_SCANCODE_M, "m");
             Frames(2);
         },
         [] { PressOnKeyboard(SDL_SCANCODE_RETURN); }, 10, false, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove("sound.opt");
        ResetAsStartUp();
        if (c.minusFires) keys[TControl::Fire] = VK_MINUS;
        ASSERT_NO_FATAL_FAILURE(c.reach());
        game.playerName.clear();
        c.press();
        Frames(2);
        ExpectSound(c.volume, c.muted);
        EXPECT_FALSE(std::filesystem::exists("sound.opt") && c.volume == 10 && !c.muted) << "nothing changed";
        EXPECT_EQ(game.playerName, c.name);
        EXPECT_EQ(playField.missileList.Count(), c.missiles);
    }
}

// On the options screen a volume key works while the rows are browsed, and is the new
// binding while a ship-control row waits for its key.
TEST_F(VolumeKeys, OnTheOptionsScreenAWaitingRowTakesTheKeyAsItsBinding) {
    const struct {
        const char* what;
        std::vector<SDL_Scancode> keys;  // one a frame once the screen is open; Escape follows
        int volume;
        bool muted;
        int fire;  // the working copy's Fire key when the screen closes
    } cases[] = {
        {"minus while browsing", {SDL_SCANCODE_MINUS}, 9, false, VK_LCONTROL},
        {"M while browsing", {SDL_SCANCODE_M}, 10, true, VK_LCONTROL},
        {"minus for Fire", {SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN, SDL_SCANCODE_MINUS}, 10, false, VK_MINUS},
        {"M for Fire, then M",
         {SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN, SDL_SCANCODE_M, SDL_SCANCODE_M},
         10,
         true,
         VK_M},
        {"equals for Fire, then minus",
         {SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN, SDL_SCANCODE_EQUALS, SDL_SCANCODE_MINUS},
         9,
         false,
         VK_EQUALS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove("sound.opt");
        ResetAsStartUp();
        bool muted = false;
        std::size_t next = 0;
        SetPresentHook([&] {
            if (!OptionsScreenIsOpen()) return;
            if (next < c.keys.size()) {
                PressOnKeyboard(c.keys[next++]);
            } else {
                if (next++ == c.keys.size()) muted = soundSettings.muted;
                // Every frame until the screen closes, so that a test that goes wrong (an
                // Escape taken as a binding) ends all the same.
                PressOnKeyboard(SDL_SCANCODE_ESCAPE);
            }
        });
        game.menuChoice = 2;
        Tap(VK_RETURN);
        for (int frame = 0; frame < 100 && (frame == 0 || OptionsScreenIsOpen()); ++frame) Frames(1);
        SetPresentHook(nullptr);
        EXPECT_FALSE(OptionsScreenIsOpen());
        EXPECT_EQ(soundSettings.volume, c.volume);
        EXPECT_EQ(muted, c.muted);
        EXPECT_EQ(options.editKeys[TControl::Fire], c.fire);
    }
}

// The pixels of `text` drawn as the notice draws it that are fully white.
std::vector<bool> NoticeShape(const std::string& text, int& x, int& y, int& width, int& height) {
    ClearCanvas();
    SetFont(&assets.smallFont);
    SetTransform(0, 1, 1);
    SetBlend(TBlend::Light);
    SetAlpha(1);
    SetColor(255, 255, 255);
    width = TextWidth(text);
    height = assets.smallFont.Height();
    x = screenWidth - 20 - width;
    y = screenHeight - 10 - height;
    DrawText(text, static_cast<float>(x), static_cast<float>(y));
    std::vector<bool> shape;
    for (const std::uint32_t pixel : GrabPixmap(x, y, width, height).pixels)
        shape.push_back((pixel & 0xFFFFFF) == 0xFFFFFF);
    ClearCanvas();
    return shape;
}

// Whether the frame `shown` (the notice's rectangle) holds `text` as the notice draws it:
// every pixel the text covers fully is white.
bool ShowsNotice(const std::vector<std::uint32_t>& shown, const std::string& text) {
    int x = 0, y = 0, width = 0, height = 0;
    const std::vector<bool> shape = NoticeShape(text, x, y, width, height);
    int covered = 0;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (!shape[i]) continue;
        ++covered;
        if (i >= shown.size() || (shown[i] & 0xFFFFFF) != 0xFFFFFF) return false;
    }
    return covered > 0;
}

// The notice shows the new setting in the bottom right corner for about a second, on the
// title and in play alike, and leaves the drawing state as it found it.
TEST_F(VolumeKeys, TheNoticeShowsTheNewSettingInTheCornerForAboutASecond) {
    const struct {
        const char* what;
        bool inPlay;
        SDL_Scancode key;
        const char* text;
        bool mutedBefore = false;  // the game starts with the sound off, at volume 7
    } cases[] = {
        {"minus on the title", false, SDL_SCANCODE_MINUS, "Volume 9/10"},
        {"M on the title", false, SDL_SCANCODE_M, "Sound off"},
        {"equals in play", true, SDL_SCANCODE_EQUALS, "Volume 10/10"},
        {"M in play", true, SDL_SCANCODE_M, "Sound off"},
        // A step made while the sound is off still changes the level: the notice says both,
        // or the player sees nothing happen.
        {"minus on the title while muted", false, SDL_SCANCODE_MINUS, "Sound off - volume 6/10", true},
        {"the keypad's plus in play while muted", true, SDL_SCANCODE_KP_PLUS, "Sound off - volume 8/10", true},
        {"M while muted", false, SDL_SCANCODE_M, "Volume 7/10", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove("sound.opt");
        if (c.mutedBefore) WriteFileBytes("sound.opt", SoundFileBytes(7, true));
        ResetAsStartUp();
        LoadGameAssets();
        if (c.inPlay) StartGame();
        ClearField();
        int x = 0, y = 0, width = 0, height = 0;
        NoticeShape(c.text, x, y, width, height);
        std::vector<std::vector<std::uint32_t>> frames;
        SetPresentHook([&] { frames.push_back(GrabPixmap(x, y, width, height).pixels); });
        Frames(1);
        PressOnKeyboard(c.key);
        Frames(1 + kVolumeNoticeFrames + 1);
        SetPresentHook(nullptr);
        ASSERT_EQ(frames.size(), static_cast<std::size_t>(kVolumeNoticeFrames + 3));
        EXPECT_FALSE(ShowsNotice(frames[0], c.text)) << "before the key";
        EXPECT_FALSE(ShowsNotice(frames[1], c.text)) << "in the frame the key was pressed";
        EXPECT_TRUE(ShowsNotice(frames[2], c.text)) << "the next frame";
        EXPECT_TRUE(ShowsNotice(frames[kVolumeNoticeFrames + 1], c.text)) << "a second on";
        EXPECT_FALSE(ShowsNotice(frames[kVolumeNoticeFrames + 2], c.text)) << "and then gone";
    }

    // The drawing state the frame left is the one the next frame starts from.
    PressOnKeyboard(SDL_SCANCODE_MINUS);
    Frames(1);
    ASSERT_NE(VolumeNoticeText(), "");
    SetFont(&assets.largeFont);
    SetTransform(30, 2, 3);
    SetBlend(TBlend::Shade);
    SetAlpha(0.25f);
    SetColor(1, 2, 3);
    const TDrawState before = DrawState();
    EndVolumeNoticeFrame();
    const TDrawState after = DrawState();
    EXPECT_EQ(after.font, before.font);
    EXPECT_EQ(after.rotation, before.rotation);
    EXPECT_EQ(after.scaleX, before.scaleX);
    EXPECT_EQ(after.scaleY, before.scaleY);
    EXPECT_EQ(after.blend, before.blend);
    EXPECT_EQ(after.alpha, before.alpha);
    EXPECT_EQ(after.red + after.green * 256 + after.blue * 65536, 1 + 2 * 256 + 3 * 65536);
}

// What the file gives at start-up: its own settings when it is whole, full volume with the
// sound on when it is missing or damaged in any way.
TEST(SoundSettingsFile, AWholeFileGivesItsSettingsAndAnythingElseTheDefaults) {
    const TTemporaryFolder folder;
    const struct {
        const char* what;
        std::string bytes;
        int volume;
        bool muted;
    } cases[] = {
        {"as the game writes it", "volume 3\r\nsound off\r\n", 3, true},
        {"silent but on", "volume 0\r\nsound on\r\n", 0, false},
        {"line feeds alone", "volume 7\nsound on\n", 7, false},
        {"no line end at the end", "volume 4\r\nsound off", 4, true},
        {"empty", "", 10, false},
        {"the volume line alone", "volume 3\r\n", 10, false},
        {"a volume past the top", "volume 11\r\nsound off\r\n", 10, false},
        {"a negative volume", "volume -1\r\nsound off\r\n", 10, false},
        {"no number", "volume \r\nsound off\r\n", 10, false},
        {"a word of its own", "volume 5\r\nsound maybe\r\n", 10, false},
        {"the lines swapped", "sound off\r\nvolume 5\r\n", 10, false},
        {"binary bytes", std::string("\x05\x00\x00\x00\x01\x00\x00\x00", 8), 10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes("sound.opt", Text(c.bytes));
        TSoundSettings settings;
        settings.volume = 5;
        settings.muted = true;
        settings.Load();
        EXPECT_EQ(settings.volume, c.volume);
        EXPECT_EQ(settings.muted, c.muted);
    }
    std::remove("sound.opt");
    TSoundSettings settings;
    settings.volume = 5;
    settings.Load();
    EXPECT_EQ(settings.volume, 10) << "no file";
    EXPECT_TRUE(folder.FileNames().empty()) << "loading writes nothing";
}

}  // namespace
