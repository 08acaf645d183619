// A tiny reader for the end-to-end tests: opens a picture the way a player's tools would
// see it (a PNG screenshot the game wrote, or an xwd dump of its window) and counts the
// lit pixels of a rectangle, so the script can tell whether text or the ship is there.
//
//   picture_probe FILE              prints "WIDTH HEIGHT"
//   picture_probe FILE X Y W H      prints "LIT BRIGHT": pixels of the rectangle that are
//                                   not black, and those with a channel of 200 or more
//   picture_probe FILE OTHER X Y W H  prints "DIFFERENT": pixels of the rectangle that
//                                   differ between two pictures of the same size
//   picture_probe --png FILE OUT    writes the picture as a PNG, to be looked at
//   picture_probe --dark-box FILE TOP
//                                   prints "X Y WIDTH HEIGHT": the smallest rectangle holding
//                                   every dark pixel (each channel under 48) from row TOP
//                                   down: a dark window on a light desktop, its frame included
//   picture_probe --missing FILE REFERENCE
//                                   prints "MISSING": pixels that REFERENCE (something
//                                   drawn alone on black) lights and FILE shows darker in
//                                   a channel. Something drawn by adding light is in FILE,
//                                   whatever lies under it, when none is missing.
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct TPicture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, rows top to bottom
};

std::uint32_t BigEndian32(const std::uint8_t* bytes) {
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
}

bool ReadPng(const std::vector<std::uint8_t>& bytes, TPicture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
    image.format = PNG_FORMAT_BGRA;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    const bool read = png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    for (std::uint32_t& pixel : picture.pixels) pixel &= 0xFFFFFFu;
    return read;
}

// xwd's dump: a header of big-endian 32-bit fields, the window name, the colour map, then
// the image rows as the server holds them. Only the true-colour, 32-bit layout that Xvfb
// gives at depth 24 is read; anything else is refused rather than misread.
bool ReadXwd(const std::vector<std::uint8_t>& bytes, TPicture& picture) {
    if (bytes.size() < 100) return false;
    auto field = [&](int index) { return BigEndian32(bytes.data() + 4 * index); };
    const std::uint32_t headerSize = field(0), version = field(1), format = field(2);
    const std::uint32_t width = field(4), height = field(5), byteOrder = field(7);
    const std::uint32_t bitsPerPixel = field(11), bytesPerLine = field(12);
    const std::uint32_t redMask = field(14), greenMask = field(15), blueMask = field(16);
    const std::uint32_t colours = field(19);
    constexpr std::uint32_t kZPixmap = 2;
    if (version != 7 || format != kZPixmap || bitsPerPixel != 32) return false;
    if (redMask != 0xFF0000u || greenMask != 0xFF00u || blueMask != 0xFFu) return false;
    const std::size_t start = std::size_t(headerSize) + std::size_t(colours) * 12;
    if (width == 0 || height == 0 || bytesPerLine < width * 4) return false;
    if (start + std::size_t(bytesPerLine) * height > bytes.size()) return false;
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.pixels.resize(std::size_t(width) * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t* p = bytes.data() + start + std::size_t(y) * bytesPerLine + x * 4;
            const std::uint32_t value =
                byteOrder == 0
                    ? (std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0])
                    : BigEndian32(p);
            picture.pixels[std::size_t(y) * width + x] = value & 0xFFFFFFu;
        }
    }
    return true;
}

bool ReadPicture(const char* name, TPicture& picture) {
    std::ifstream file(name, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const bool isPng = bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG", 4) == 0;
    if (isPng ? ReadPng(bytes, picture) : ReadXwd(bytes, picture)) return true;
    std::fprintf(stderr, "%s: not a picture this probe reads\n", name);
    return false;
}

// Two pictures to compare pixel by pixel: both readable and of the same size.
bool ReadPicturePair(const char* firstName, const char* secondName, TPicture& first, TPicture& second) {
    if (!ReadPicture(firstName, first) || !ReadPicture(secondName, second)) return false;
    if (first.width == second.width && first.height == second.height) return true;
    std::fprintf(stderr, "the pictures differ in size\n");
    return false;
}

// Pixels of the rectangle that differ between two pictures of the same size.
long DifferentPixels(const TPicture& first, const TPicture& second, int left, int top, int right, int bottom) {
    long different = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, first.height); ++y) {
        for (int x = std::max(left, 0); x < std::min(right, first.width); ++x) {
            const std::size_t at = std::size_t(y) * first.width + x;
            if (first.pixels[at] != second.pixels[at]) ++different;
        }
    }
    return different;
}

// Pixels lit in the reference that the picture shows darker in at least one channel.
long MissingPixels(const TPicture& picture, const TPicture& reference) {
    long missing = 0;
    for (std::size_t at = 0; at < reference.pixels.size(); ++at) {
        const std::uint32_t wanted = reference.pixels[at], shown = picture.pixels[at];
        if (wanted == 0) continue;
        for (const int shift : {0, 8, 16}) {
            if ((shown >> shift & 0xFF) < (wanted >> shift & 0xFF)) {
                ++missing;
                break;
            }
        }
    }
    return missing;
}

bool WritePng(const TPicture& picture, const char* name) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_BGRA;
    std::vector<std::uint32_t> opaque = picture.pixels;
    for (std::uint32_t& pixel : opaque) pixel |= 0xFF000000u;
    return png_image_write_to_file(&image, name, 0, opaque.data(), 0, nullptr) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--dark-box") == 0) {
        TPicture picture;
        if (!ReadPicture(argv[2], picture)) return 1;
        int left = picture.width, top = picture.height, right = -1, bottom = -1;
        for (int y = std::max(std::atoi(argv[3]), 0); y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                const std::uint32_t pixel = picture.pixels[std::size_t(y) * picture.width + x];
                if ((pixel >> 16 & 0xFF) >= 48 || (pixel >> 8 & 0xFF) >= 48 || (pixel & 0xFF) >= 48) continue;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
        if (right < 0) {
            std::printf("0 0 0 0\n");
        } else {
            std::printf("%d %d %d %d\n", left, top, right - left + 1, bottom - top + 1);
        }
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--png") == 0) {
        TPicture picture;
        return ReadPicture(argv[2], picture) && WritePng(picture, argv[3]) ? 0 : 1;
    }
    if (argc == 4 && std::strcmp(argv[1], "--missing") == 0) {
        TPicture picture, reference;
        if (!ReadPicturePair(argv[2], argv[3], picture, reference)) return 1;
        std::printf("%ld\n", MissingPixels(picture, reference));
        return 0;
    }
    if (argc != 2 && argc != 6 && argc != 7) {
        std::fprintf(stderr, "usage: %s FILE [OTHER_FILE] [X Y WIDTH HEIGHT]\n       %s --missing FILE REFERENCE\n",
                     argv[0], argv[0]);
        return 2;
    }
    TPicture picture;
    if (argc == 7) {
        TPicture other;
        if (!ReadPicturePair(argv[1], argv[2], picture, other)) return 1;
        const int left = std::atoi(argv[3]), top = std::atoi(argv[4]);
        std::printf("%ld\n",
                    DifferentPixels(picture, other, left, top, left + std::atoi(argv[5]), top + std::atoi(argv[6])));
        return 0;
    }
    if (!ReadPicture(argv[1], picture)) return 1;
    if (argc == 2) {
        std::printf("%d %d\n", picture.width, picture.height);
        return 0;
    }
    const int left = std::atoi(argv[2]), top = std::atoi(argv[3]);
    const int right = left + std::atoi(argv[4]), bottom = top + std::atoi(argv[5]);
    long lit = 0, bright = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) continue;
            const std::uint32_t pixel = picture.pixels[std::size_t(y) * picture.width + x];
            if (pixel != 0) ++lit;
            if ((pixel >> 16 & 0xFF) >= 200 || (pixel >> 8 & 0xFF) >= 200 || (pixel & 0xFF) >= 200) ++bright;
        }
    }
    std::printf("%ld %ld\n", lit, bright);
    return 0;
}
