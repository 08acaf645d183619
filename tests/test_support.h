// What the tests share, written once: keys as a player presses them, the bytes of
// "game.opt" and "highscores.dat", a fresh folder (the game writes its files into the
// working directory), whole-file bytes, the game reset as start-up leaves it, stderr caught,
// and the game's pictures, sounds and fonts. (Helpers that need POSIX to set their scene
// are in tests/posix_support.h, and those whose insides differ by system in
// tests/system_support.h.)
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/canvas.h"
#include "platform/font.h"
#include "platform/keyboard.h"
#include "platform/resources.h"
#include "records/high_scores.h"
#include "records/options.h"
#include "records/options_screen.h"
#include "records/sound_settings.h"
#include "shell/flow.h"
#include "shell/game.h"
#include "shell/reset.h"
#include "state/assets.h"
#include "state/game_values.h"

using TBytes = std::vector<std::uint8_t>;

// A key pressed and released before the next frame: one pending hit.
inline void Tap(int code) {
    PressKey(code);
    ReleaseKey(code);
}
// Text typed on the keyboard: the key of each letter, digit or space goes down and up, and
// the text the system composed from them arrives (shifted characters have no key here).
inline void Type(const std::string& text) {
    for (const char character : text) {
        if (character >= 'a' && character <= 'z') Tap(character - 'a' + 'A');
        if ((character >= 'A' && character <= 'Z') || (character >= '0' && character <= '9')) Tap(character);
        if (character == ' ') Tap(VK_SPACE);
    }
    TypeText(text);
}
// A whole visit of the options screen, opened as a menu opens it and then run frame by
// frame through the game's loop until the player leaves; a script in the present hook
// presses the keys (and must make it leave).
inline void VisitOptionsScreenToItsEnd() {
    ShowOptionsScreen();
    while (OptionsScreenIsOpen()) Step();
}

// A key pressed and let go on the keyboard (with the text it types, if any), arriving as
// the game gets keys: as SDL events, taken by the event pump at the end of the next frame,
// just before the volume keys are looked at and before any screen reads them.
inline void PressOnKeyboard(SDL_Scancode key, const char* typed = nullptr) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.scancode = key;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    if (typed) {
        SDL_Event text{};
        text.type = SDL_TEXTINPUT;
        std::strncpy(text.text.text, typed, sizeof text.text.text - 1);
        ASSERT_EQ(SDL_PushEvent(&text), 1) << SDL_GetError();
    }
    event.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// Attaches one of SDL's virtual joysticks laid out as a game controller (every button and
// axis SDL knows), the way the tests plug a pad in: its device index, or -1 with SDL's
// error to read.
inline int AttachVirtualPad(const char* name) {
    SDL_VirtualJoystickDesc description{};
    description.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    description.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    description.naxes = SDL_CONTROLLER_AXIS_MAX;
    description.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    description.name = name;
    return SDL_JoystickAttachVirtualEx(&description);
}

// The game's states by name in test messages.
inline void PrintTo(TGameState state, std::ostream* out) {
    static const char* const names[] = {"Title", "ShipLost", "Playing", "Paused", "GameMenu", "Options"};
    *out << names[static_cast<int>(state)];
}

// A key held down from now on, and let go.
inline void Hold(int code) { PressKey(code); }
inline void Release(int code) { ReleaseKey(code); }

// Every part of the game back where start-up leaves it: the start values, then "game.opt",
// "sound.opt" and "highscores.dat" read from the working folder (the defaults and the
// built-in table when there are none).
inline void ResetAsStartUp() {
    ResetGameGlobals();
    LoadOptions();
    LoadSoundSettings();
    LoadHighScores();
}

// A new empty folder for the object's lifetime, removed at the end; the working directory
// goes back to where it was then, whether the folder was entered or the test moved on its
// own. Entered by default, since the game writes its files into the working directory.
class TTemporaryFolder {
public:
    enum class TEnter { Yes, No };

    explicit TTemporaryFolder(TEnter enter = TEnter::Yes) {
        previous_ = std::filesystem::current_path();
        // A new name until one is free (as mkdtemp does, which not every system has).
        std::random_device random;
        std::error_code error;
        for (int attempt = 0; attempt < 100 && folder_.empty(); ++attempt) {
            const auto candidate =
                std::filesystem::temp_directory_path() / ("vorrakai-test-" + std::to_string(random()));
            if (std::filesystem::create_directory(candidate, error)) folder_ = candidate;
        }
        if (folder_.empty()) {
            ADD_FAILURE() << "cannot make a temporary folder";
            return;
        }
        if (enter == TEnter::Yes) std::filesystem::current_path(folder_);
    }
    ~TTemporaryFolder() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }
    TTemporaryFolder(const TTemporaryFolder&) = delete;
    TTemporaryFolder& operator=(const TTemporaryFolder&) = delete;

    const std::filesystem::path& Path() const { return folder_; }
    std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

    // The names of the files in the folder.
    std::vector<std::string> FileNames() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

private:
    std::filesystem::path previous_, folder_;
};

inline TBytes ReadFileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& path, const TBytes& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The game's files keep their numbers as 32-bit little-endian values.
inline void AppendInt(TBytes& bytes, std::int32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> shift));
    }
}

// The 32-bit little-endian value at `offset`, with zeros past the end, as the game reads a
// short file.
inline std::uint32_t LittleEndian32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4 && offset + i < bytes.size(); ++i)
        value |= std::uint32_t(bytes[offset + i]) << (8 * i);
    return value;
}

// The seven settings of "game.opt" in the file's order: screen, then the six keys.
using TSettings = std::array<std::int32_t, 7>;

// "game.opt" holding these settings: 28 bytes.
inline TBytes OptionsFileBytes(const TSettings& values) {
    TBytes bytes;
    for (const std::int32_t value : values) AppendInt(bytes, value);
    return bytes;
}

// The settings the game reads from these bytes.
inline TSettings SettingsReadFrom(const TBytes& file) {
    TSettings settings{};
    for (std::size_t i = 0; i < settings.size(); ++i)
        settings[i] = static_cast<std::int32_t>(LittleEndian32(file, 4 * i));
    return settings;
}

// The seven settings in the file's order: a screen setting, then the bindings.
inline TSettings SettingsOf(std::int32_t screen, const TBindings& bindings) {
    TSettings settings{screen};
    std::copy(bindings.codes.begin(), bindings.codes.end(), settings.begin() + 1);
    return settings;
}

// The bindings among the seven settings.
inline TBindings BindingsOf(const TSettings& settings) {
    TBindings bindings;
    std::copy(settings.begin() + 1, settings.end(), bindings.codes.begin());
    return bindings;
}

// The settings in force: the game-wide values that play reads, in the file's order.
inline TSettings GlobalSettings() { return SettingsOf(screenMode, keys); }

// One record of "highscores.dat": the score, the name, CR LF.
// (Put together as text: MinGW's GCC 12 warns of overflows that are not there when the
// vector is.)
inline TBytes ScoreRecord(std::int32_t score, const std::string& name) {
    std::string text(4, '\0');
    for (std::size_t i = 0; i < 4; ++i) text[i] = static_cast<char>(static_cast<std::uint32_t>(score) >> (8 * i));
    text += name;
    text += "\r\n";
    return TBytes(text.begin(), text.end());
}

// "highscores.dat" with `score` and no name in every place: a table that any game enters.
inline TBytes TableOfNamelessScores(std::int32_t score) {
    std::string text;
    for (int place = 0; place < kHighScorePlaces; ++place) {
        const TBytes record = ScoreRecord(score, "");
        text.append(record.begin(), record.end());
    }
    return TBytes(text.begin(), text.end());
}

inline TBytes Concatenated(std::initializer_list<TBytes> parts) {
    TBytes bytes;
    for (const TBytes& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

struct TScoreEntry {
    std::int32_t score;
    std::string name;
};

// "highscores.dat" holding these entries, in the order given.
inline TBytes HighScoreFileBytes(std::initializer_list<TScoreEntry> entries) {
    TBytes bytes;
    for (const TScoreEntry& entry : entries) {
        const TBytes record = ScoreRecord(entry.score, entry.name);
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return bytes;
}

// Everything `action` prints on stderr.
inline std::string CapturedStderr(const std::function<void()>& action) {
    std::FILE* const capture = std::tmpfile();
    if (!capture) {
        ADD_FAILURE() << "no temporary file to catch stderr in";
        action();
        return {};
    }
    std::fflush(stderr);
    const int saved = dup(2);
    dup2(fileno(capture), 2);
    action();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string printed;
    std::rewind(capture);
    char buffer[512];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, capture)) > 0;) printed.append(buffer, got);
    std::fclose(capture);
    return printed;
}

// Loads the pictures, sounds and fonts as start-up does, once; text checks mean nothing
// without the fonts.
inline void LoadGameAssets() {
    if (!assets.smallFont.IsEmpty() && !assets.largeFont.IsEmpty()) return;
    RegisterEmbeddedResources();
    LoadAssets();
    ASSERT_FALSE(assets.smallFont.IsEmpty());
    ASSERT_FALSE(assets.largeFont.IsEmpty());
}

// Whether any pixel of the rectangle is not black.
inline bool AnyLit(int x, int y, int width, int height) {
    for (const std::uint32_t pixel : GrabPixmap(x, y, width, height).pixels) {
        if ((pixel & 0xFFFFFFu) != 0) return true;
    }
    return false;
}

// The notice the options screen shows at y = 500 in this frame: "Options Saved", "Options
// not saved", "" for none, or "?" for anything else. Draws over the canvas, so it comes
// after every other look at the frame.
inline std::string OptionsNoticeShown() {
    const std::vector<std::uint32_t> shown = GrabPixmap(0, 490, 800, 40).pixels;
    std::string seen = AnyLit(0, 490, 800, 40) ? "?" : "";
    for (const char* text : {"Options Saved", "Options not saved"}) {
        // As the screen draws it: small font, white, full alpha, with the blend the
        // highlight left behind.
        ClearCanvas();
        SetFont(&assets.smallFont);
        SetTransform(0.0f, 1.0f, 1.0f);
        SetBlend(TBlend::Alpha);
        SetAlpha(1.0f);
        SetColor(255, 255, 255);
        DrawCentredText(text, 500);
        if (GrabPixmap(0, 490, 800, 40).pixels == shown) seen = text;
    }
    ClearCanvas();
    return seen;
}
