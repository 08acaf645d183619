// What the screenshot tests share: a canvas filled with one colour, a PNG's top-left pixel,
// the start of a new second, and the name of a second copy in that second.
#pragma once

#include <png.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/canvas.h"
#include "platform/clock.h"
#include "records/screenshot.h"

// The top-left pixel of a PNG file as 0xRRGGBB, or -1 when it does not read.
inline long TopLeftPixelOf(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return -1;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) return -1;
    return long(rgb[0]) << 16 | long(rgb[1]) << 8 | rgb[2];
}

// Waits for the next second to begin, so that what follows within a few hundred ms shares
// one second of the clock; returns the screenshot name of that second.
inline std::string NameAtTheStartOfASecond() {
    const std::string before = ScreenshotName(LocalTimeNow());
    for (;;) {
        const std::string now = ScreenshotName(LocalTimeNow());
        if (now != before) return now;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

inline std::string WithCopyNumber(const std::string& name, int copy) {
    return name.substr(0, name.size() - 4) + "-" + std::to_string(copy) + ".png";
}

inline void FillCanvas(std::uint8_t red) {
    ResetDrawState();
    SetBlend(TBlend::Solid);
    SetColor(red, 0, 0);
    DrawRect(0, 0, 800, 600);
    ResetDrawState();
}
