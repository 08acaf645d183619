// What the tests share, written once: keys as a player presses them, the bytes of
// "game.opt" and "highscores.dat", a fresh folder (the game writes its files into the
// working directory), whole-file bytes, the game reset as start-up leaves it, a way to make
// writing fail even when the tests run as root, and the game's pictures, sounds and fonts.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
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
        std::string pattern = (std::filesystem::temp_directory_path() / "vorrakai-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "cannot make a temporary folder";
            return;
        }
        folder_ = pattern;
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
inline TBytes ScoreRecord(std::int32_t score, const std::string& name) {
    TBytes bytes;
    AppendInt(bytes, score);
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.push_back('\r');
    bytes.push_back('\n');
    return bytes;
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

// Runs `action` with files limited to `maxBytes`, so that a write past it fails the way a
// full disk does (folder permissions would not stop root).
inline void WithFileSizeLimit(rlim_t maxBytes, const std::function<void()>& action) {
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limited = old;
    limited.rlim_cur = maxBytes;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &limited);
    action();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
}

// Runs `save` in a child process that has given up root for the ordinary user kNobody (root
// passes every permission check, so a test of modes or unwritable files proves nothing as
// root). The child's result (an errno value, 0 when written), or -1 when no child could run
// it as an ordinary user.
constexpr uid_t kNobody = 65534;
constexpr int kCannotDropRoot = 250;

inline int RunAsNobody(const std::function<int()>& save) {
    if (geteuid() != 0) return -1;
    std::fflush(stderr);
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
            setresuid(kNobody, kNobody, kNobody) != 0) {
            _exit(kCannotDropRoot);
        }
        const int result = save();
        std::fflush(stderr);
        _exit(result);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status) == kCannotDropRoot ? -1 : WEXITSTATUS(status);
}

// Things that are not regular files, which a player (or an accident) may leave where the
// game keeps a file.
enum class TSpecialFile { Pipe, Socket, Device };

inline const char* SpecialFileName(TSpecialFile kind) {
    switch (kind) {
        case TSpecialFile::Pipe: return "pipe";
        case TSpecialFile::Socket: return "socket";
        default: return "device";
    }
}

// Makes a named pipe, a listening-ready local socket or a character device node (the null
// device's numbers, made in the test's own folder, so no real device is touched) at `path`,
// with the permission bits `mode`.
inline bool MakeSpecialFile(TSpecialFile kind, const std::string& path, mode_t mode) {
    switch (kind) {
        case TSpecialFile::Pipe:
            if (mkfifo(path.c_str(), mode) != 0) return false;
            break;
        case TSpecialFile::Socket: {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            if (path.size() >= sizeof address.sun_path) return false;
            std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
            const int descriptor = socket(AF_UNIX, SOCK_STREAM, 0);
            if (descriptor < 0) return false;
            // The socket's name stays in the folder after the descriptor is closed.
            const bool bound = bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
            close(descriptor);
            if (!bound) return false;
            break;
        }
        case TSpecialFile::Device:
            if (mknod(path.c_str(), S_IFCHR | mode, makedev(1, 3)) != 0) return false;
            break;
    }
    return chmod(path.c_str(), mode) == 0;
}

// What stands at a name as lstat sees it (type, permissions, owner, inode, device numbers,
// size) and, for a link, where it points: the same text before and after means the thing was
// left exactly as it was.
inline std::string WhatStandsAt(const std::string& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) return "nothing";
    std::string text = "mode " + std::to_string(status.st_mode) + " owner " + std::to_string(status.st_uid) +
                       " inode " + std::to_string(status.st_ino) + " device " + std::to_string(status.st_rdev) +
                       " size " + std::to_string(status.st_size);
    if (S_ISLNK(status.st_mode)) text += " -> " + std::filesystem::read_symlink(path).string();
    return text;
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

// Another copy of the game that took the lock on `fileName` and was then stopped (Ctrl+Z,
// a debugger), so that it holds the lock for good: a child process, -1 when none could
// be started.
inline pid_t StartAStoppedGameHoldingTheLock(const std::string& fileName) {
    const pid_t holder = fork();
    if (holder == 0) {
        const int descriptor = open(fileName.c_str(), O_RDONLY);
        if (descriptor < 0 || flock(descriptor, LOCK_EX) != 0) _exit(1);
        raise(SIGSTOP);
        _exit(0);
    }
    int status = 0;
    if (holder < 0 || waitpid(holder, &status, WUNTRACED) != holder || !WIFSTOPPED(status)) return -1;
    return holder;
}

// Kills `process` unless the watchdog is gone within `milliseconds`: code that waits on that
// process then fails its test instead of hanging it.
class TWatchdog {
public:
    TWatchdog(pid_t process, int milliseconds)
        : thread_([this, process, milliseconds] {
              for (int waited = 0; waited < milliseconds && !done_; waited += 10) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
              if (!done_) kill(process, SIGKILL);
          }) {}
    ~TWatchdog() {
        done_ = true;
        thread_.join();
    }
    TWatchdog(const TWatchdog&) = delete;
    TWatchdog& operator=(const TWatchdog&) = delete;

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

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
