// Small pictures made on the spot for the drawing tests: PNG bytes encoded in memory and
// registered as resources, and a fresh canvas with the state the display would give.
#pragma once

#include "platform/canvas.h"
#include "platform/image.h"
#include "platform/resources.h"

#include <png.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace test_pictures {

// Resources must outlive the program, so registered bytes are kept here for good.
inline std::span<const std::uint8_t> Keep(std::vector<std::uint8_t> bytes) {
    static std::deque<std::vector<std::uint8_t>> kept;
    return kept.emplace_back(std::move(bytes));
}

// Registers `bytes` as res/<name> and returns the location to load it from.
inline std::string Register(const std::string& name, std::vector<std::uint8_t> bytes) {
    RegisterResource("res/" + name, Keep(std::move(bytes)));
    return "incbin::res/" + name;
}

// Encodes 0xAARRGGBB pixels as a PNG of the given libpng format (PNG_FORMAT_RGB drops
// alpha, PNG_FORMAT_RGBA keeps it).
inline std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<std::uint32_t>& pixels,
                                           std::uint32_t format) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    std::vector<std::uint8_t> bytes;
    png_alloc_size_t size = 0;
    const std::uint32_t writeFormat = format == PNG_FORMAT_RGB ? PNG_FORMAT_BGR : PNG_FORMAT_BGRA;
    std::vector<std::uint8_t> packed;
    for (const std::uint32_t pixel : pixels) {
        packed.push_back(static_cast<std::uint8_t>(pixel));
        packed.push_back(static_cast<std::uint8_t>(pixel >> 8));
        packed.push_back(static_cast<std::uint8_t>(pixel >> 16));
        if (writeFormat == PNG_FORMAT_BGRA) packed.push_back(static_cast<std::uint8_t>(pixel >> 24));
    }
    image.format = writeFormat;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, packed.data(), 0, nullptr)) return {};
    bytes.resize(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, packed.data(), 0, nullptr)) return {};
    bytes.resize(size);
    return bytes;
}

// A picture from rows of characters: '.' black, '#' white, 'r' red, 'g' green, 'b' blue,
// 'n' near-black (1, 1, 1).
inline std::vector<std::uint32_t> Sketch(const std::vector<std::string>& rows) {
    std::vector<std::uint32_t> pixels;
    for (const std::string& row : rows) {
        for (const char cell : row) {
            switch (cell) {
                case '#': pixels.push_back(0xFFFFFFFF); break;
                case 'r': pixels.push_back(0xFFFF0000); break;
                case 'g': pixels.push_back(0xFF00FF00); break;
                case 'b': pixels.push_back(0xFF0000FF); break;
                case 'n': pixels.push_back(0xFF010101); break;
                default: pixels.push_back(0xFF000000); break;
            }
        }
    }
    return pixels;
}

// A picture drawn from a sketch, as the game's play-field pictures are: black is clear.
inline TImage SketchImage(const std::vector<std::string>& rows, int flags = IMAGE_MASKED) {
    return MakeImage(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), 1, Sketch(rows), flags);
}

// An 800 × 600 black canvas and the state that opening the display gives.
inline void FreshCanvas() {
    ResetDrawState();
    CreateCanvas(800, 600);
}

// How many canvas pixels are not black.
inline int LitPixels() {
    int lit = 0;
    for (const std::uint32_t pixel : CanvasPixels()) lit += (pixel & 0xFFFFFF) != 0;
    return lit;
}

}  // namespace test_pictures
