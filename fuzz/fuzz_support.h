// What the fuzz targets share: the canvas and fonts the game draws with, a scratch folder
// for the files the readers open, and a check that stops the run (so libFuzzer keeps the
// input) when a rule of the game's files does not hold.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/canvas.h"
#include "platform/font.h"
#include "platform/resources.h"
#include "records/high_scores.h"
#include "records/options.h"
#include "shell/reset.h"
#include "state/assets.h"
#include "state/game_values.h"

// Reports and aborts; libFuzzer then saves the input that broke the rule.
#define FUZZ_CHECK(condition)                                                                 \
    do {                                                                                      \
        if (!(condition)) {                                                                   \
            std::fprintf(stderr, "%s:%d: rule broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                     \
        }                                                                                     \
    } while (false)

// The game's start values as start-up sets them (the options screen's row among them), the
// 800 × 600 canvas, its drawing state as the display leaves it, its embedded resources and
// its pictures, sounds and fonts, made once per process.
inline void SetUpGameCanvas() {
    ResetGameGlobals();
    RegisterEmbeddedResources();
    CreateCanvas(screenWidth, screenHeight);
    ResetDrawState();
    LoadAssets();
}

// A folder of this process's own, in memory where the system has one, for the files the
// readers open; every input is written there and read back the way the game reads it.
inline const std::string& ScratchFolder() {
    static const std::string folder = [] {
        const std::filesystem::path base = std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / "vorrakai-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        // Removed again when the fuzzer ends normally; a crash leaves it for a look.
        static const std::string removeAtExit = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removeAtExit, ignored);
        });
        return pattern;
    }();
    return folder;
}

inline std::string WriteScratchFile(const char* name, const std::uint8_t* data, std::size_t size) {
    const std::string path = ScratchFolder() + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
    return path;
}
