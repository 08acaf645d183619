// Whole frames compared pixel for pixel with pictures kept in tests/golden/: the title, a
// paused field with missiles in flight and the heads-up text, the in-game menu, the options
// screen and the game-over screen. They pin what the player sees while the code beneath is
// rearranged: a change that moves one pixel fails here and leaves its frame beside the
// build (golden-mismatch/) to look at.
//
// A deliberate change of picture rewrites the kept pictures with
//   VORRAKAI_UPDATE_GOLDEN=1 build/vorrakai_tests --gtest_filter='GoldenPictures.*'
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/png_write.h"
#include "platform/random.h"
#include "playfield/play_field.h"
#include "playfield/ship.h"
#include "records/options.h"
#include "records/options_screen.h"
#include "shell/flow.h"
#include "shell/frame.h"
#include "state/game_values.h"
#include "tests/scenario.h"

namespace {

const std::filesystem::path kGoldenFolder = std::filesystem::path(VORRAKAI_SOURCE_DIR) / "tests" / "golden";
const std::filesystem::path kMismatchFolder = std::filesystem::path(VORRAKAI_BINARY_DIR) / "golden-mismatch";

bool ReadPng(const std::filesystem::path& path, TPixmap& pixmap) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.string().c_str())) return false;
    image.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB in memory on this little-endian machine
    pixmap.width = static_cast<int>(image.width);
    pixmap.height = static_cast<int>(image.height);
    pixmap.pixels.assign(static_cast<std::size_t>(pixmap.width) * static_cast<std::size_t>(pixmap.height), 0);
    return png_image_finish_read(&image, nullptr, pixmap.pixels.data(), 0, nullptr) != 0;
}

// Compares `shot` with the kept picture of `name`, or keeps it when asked to.
void ExpectGolden(const std::string& name, const TPixmap& shot) {
    ASSERT_EQ(shot.width, 800);
    ASSERT_EQ(shot.height, 600);
    const std::filesystem::path golden = kGoldenFolder / (name + ".png");
    const char* const update = std::getenv("VORRAKAI_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        std::filesystem::create_directories(kGoldenFolder);
        ASSERT_TRUE(SavePixmapPng(shot, golden.string(), 9)) << golden;
        return;
    }
    TPixmap kept;
    ASSERT_TRUE(ReadPng(golden, kept)) << "no kept picture " << golden;
    ASSERT_EQ(kept.width, shot.width);
    ASSERT_EQ(kept.height, shot.height);
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const std::size_t at =
                static_cast<std::size_t>(y) * static_cast<std::size_t>(shot.width) + static_cast<std::size_t>(x);
            if ((shot.pixels[at] & 0xFFFFFF) == (kept.pixels[at] & 0xFFFFFF)) continue;
            if (differing++ == 0) {
                firstX = x;
                firstY = y;
            }
        }
    }
    if (differing > 0) {
        std::filesystem::create_directories(kMismatchFolder);
        const std::filesystem::path seen = kMismatchFolder / (name + ".png");
        SavePixmapPng(shot, seen.string(), 1);
        ADD_FAILURE() << name << ": " << differing << " pixels differ from " << golden << ", the first at (" << firstX
                      << ", " << firstY << "); the frame seen is " << seen;
    }
}

}  // namespace

class GoldenPictures : public GameScenario {
protected:
    // Runs one frame and keeps the canvas as it was presented.
    static TPixmap NextFrame() {
        TPixmap shot;
        SetPresentHook([&shot] {
            shot.width = CanvasWidth();
            shot.height = CanvasHeight();
            shot.pixels.assign(CanvasPixels().begin(), CanvasPixels().end());
        });
        Frames(1);
        SetPresentHook(nullptr);
        return shot;
    }

    // The same field every run: a fixed seed, then the title's own asteroids.
    static void FixedTitleField() {
        ClearField();
        SeedRandom(4242);
        SpawnTitleAsteroids();
    }

    // A game a few seconds in: the ship turned and moving, missiles of the ship and of a
    // saucer in flight, some sparks.
    static void GameWithMissilesInFlight() {
        FixedTitleField();
        GameScenario::StartGame();
        Hold(keys[TControl::Thrust]);
        Hold(keys[TControl::RotateLeft]);
        Frames(12);
        Release(keys[TControl::RotateLeft]);
        Release(keys[TControl::Thrust]);
        // The saucer's time has come, and it has time to aim.
        AdvanceManualClock(25000);
        for (int shot = 0; shot < 6; ++shot) {
            Tap(keys[TControl::Fire]);
            Frames(5);
        }
        Hold(keys[TControl::RotateRight]);
        Frames(20);
        Release(keys[TControl::RotateRight]);
        Tap(keys[TControl::Fire]);
        Frames(3);
    }
};

TEST_F(GoldenPictures, Title) {
    FixedTitleField();
    Frames(40);
    ExpectGolden("title", NextFrame());
}

TEST_F(GoldenPictures, PausedFieldWithMissilesInFlight) {
    GameWithMissilesInFlight();
    ASSERT_EQ(game.state, STATE_PLAYING);
    Tap(VK_PAUSE);
    ExpectGolden("paused_field", NextFrame());
    // The missiles take their tint from what the frame before left in the drawing state:
    // from the second paused frame on, the meter's colour.
    ExpectGolden("paused_field_later", NextFrame());
}

TEST_F(GoldenPictures, InGameMenuOverTheField) {
    GameWithMissilesInFlight();
    Tap(VK_ESCAPE);
    Frames(1);
    Tap(VK_DOWN);
    ExpectGolden("game_menu", NextFrame());
}

TEST_F(GoldenPictures, OptionsScreen) {
    // The screen is driven from the end of each of its frames, counted from the frame in
    // which it opened; the first two frames are left out, being those of the hand-over.
    struct TStep {
        int frame;
        const char* golden;  // the picture this frame must show, or nullptr
        std::vector<int> taps;
    };
    const std::vector<TStep> script = {
        {3, "options", {VK_DOWN}},
        {4, nullptr, {VK_DOWN}},
        {5, nullptr, {VK_RETURN}},  // Shield waits for its key, green from frame 7 on
        {7, "options_waiting", {'F'}},
        {8, nullptr, {VK_DOWN}},
        {9, nullptr, {VK_DOWN}},
        {10, nullptr, {VK_DOWN}},
        {11, nullptr, {VK_DOWN}},
        {12, nullptr, {VK_DOWN}},
        {13, nullptr, {VK_RETURN}},  // Save
        {15, "options_saved", {VK_ESCAPE}},
    };
    int openFrames = 0;
    std::size_t next = 0;
    SetPresentHook([&] {
        if (!OptionsScreenIsOpen() || next == script.size()) return;
        ++openFrames;
        if (script[next].frame != openFrames) return;
        const TStep& step = script[next++];
        if (step.golden != nullptr) {
            TPixmap shot{CanvasWidth(), CanvasHeight(), {CanvasPixels().begin(), CanvasPixels().end()}};
            ExpectGolden(step.golden, shot);
        }
        for (const int code : step.taps) Tap(code);
    });
    FixedTitleField();
    Frames(2);
    Tap(VK_DOWN);
    Frames(1);
    Tap(VK_RETURN);
    for (int frame = 0; frame < 100 && (next < script.size() || OptionsScreenIsOpen()); ++frame) Frames(1);
    SetPresentHook(nullptr);
    EXPECT_EQ(next, script.size());
    EXPECT_FALSE(OptionsScreenIsOpen());
}

TEST_F(GoldenPictures, GameOverWithANameTyped) {
    GameWithMissilesInFlight();
    game.score = 2345;
    game.shipsLeft = 0;
    playField.shipList.Clear();
    Frames(1);
    ASSERT_EQ(game.state, STATE_SHIP_LOST);
    Type("Ada 7");
    ExpectGolden("game_over", NextFrame());
}
