// Helpers for the tests of the settings and records: a fresh working folder (the game
// writes its files into the working directory), whole-file bytes, a way to make writing
// fail even when the tests run as root, and the game's two fonts.
#pragma once

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/font.h"
#include "platform/resources.h"
#include "records/high_scores.h"
#include "records/options.h"
#include "shell/reset.h"
#include "state/game_values.h"
#include "shell/hud.h"
#include "shell/ship_lost_screen.h"

using TBytes = std::vector<std::uint8_t>;

// Makes a new empty folder the working directory for its lifetime, then goes back and
// removes it.
class TTemporaryFolder {
public:
    TTemporaryFolder() {
        previous_ = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "vorrakai-records-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "cannot make a temporary folder";
            return;
        }
        folder_ = pattern;
        std::filesystem::current_path(folder_);
    }
    ~TTemporaryFolder() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }
    TTemporaryFolder(const TTemporaryFolder&) = delete;
    TTemporaryFolder& operator=(const TTemporaryFolder&) = delete;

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

inline void AppendInt(TBytes& bytes, std::int32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> shift));
    }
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

// Loads largeFont and smallFont as start-up does, once; text checks mean nothing without.
inline void LoadGameFonts() {
    if (!smallFont.IsEmpty() && !largeFont.IsEmpty()) return;
    RegisterEmbeddedResources();
    largeFont = LoadFont("incbin::res\\astronbv.ttf", 42, true);
    smallFont = LoadFont("incbin::res\\alien.ttf", 18, true);
    ASSERT_FALSE(smallFont.IsEmpty());
    ASSERT_FALSE(largeFont.IsEmpty());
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
        SetFont(&smallFont);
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
