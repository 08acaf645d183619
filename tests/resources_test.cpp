// The embedded resources: every file of res/ and the two fonts is there under its exact
// name, in the format the game expects; the pictures look plausible; and the committed
// res/ files are exactly what tools/gen_assets.cpp writes.
#include "platform/resources.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

// The kind decides which check runs on a row and which of its columns count: pictures use the size
// and colour type, sounds the channels, bits, rate and seconds, and fonts just the name. The
// generator test also skips rows by it, since fonts are not among the files it compares.
enum class TKind { Png, Wav, Font };

// Filled by position through the three helpers below, so the order of the fields matters; columns
// that a kind does not use stay 0.
struct TResourceRow {
    const char* name;  // registered name
    TKind kind;
    // Pictures.
    int width = 0, height = 0, colourType = 0;
    // Sounds.
    int channels = 0, bits = 0, rate = 0;
    // Compared with a tolerance of 0.05, so two decimals are enough.
    double seconds = 0;
};

// Colour type 2 is RGB without alpha, the default here; 6 is RGB with alpha, which the spark's row
// passes.
TResourceRow Png(const char* name, int width, int height, int colourType = 2) {
    return {name, TKind::Png, width, height, colourType};
}
// The three zeros step over the picture columns. A new field placed before the sound columns would
// need a value here too, or the sound figures would slide into the wrong ones.
TResourceRow Wav(const char* name, int channels, int bits, int rate, double seconds) {
    return {name, TKind::Wav, 0, 0, 0, channels, bits, rate, seconds};
}
TResourceRow Font(const char* name) { return {name, TKind::Font}; }

// Built once, on first use, and shared by the format test and the generator test. A picture or
// sound added here also raises the 19 and 20 that the generator test counts.
const std::vector<TResourceRow>& Rows() {
    static const std::vector<TResourceRow> rows = {
        Png("res/lg.png", 100, 74),
        Png("res/med.png", 49, 39),
        Png("res/sm.png", 27, 25),
        Wav("res/lg.wav", 1, 8, 11127, 1.72),
        Wav("res/med.wav", 1, 8, 11025, 1.88),
        Wav("res/sm.wav", 1, 8, 11025, 1.46),
        Png("res/ufo.png", 128, 32),
        Png("res/turret.png", 16, 16),
        Wav("res/shot.wav", 1, 16, 22050, 0.95),
        Wav("res/shipexplode.wav", 1, 8, 22050, 3.30),
        Wav("res/ufothrust.wav", 1, 16, 44100, 5.00),
        Png("res/ship.png", 32, 32),
        Png("res/shield.png", 32, 32),
        Wav("res/thrust.wav", 1, 16, 11025, 0.07),
        Wav("res/whoosh03.wav", 2, 8, 11025, 1.54),
        Png("res/spark.png", 64, 64, 6),
        Png("res/ufomissile.png", 20, 10),
        Png("res/missile.png", 20, 10),
        Font("res/play-regular.ttf"),
        Font("res/play-bold.ttf"),
        Wav("res/extraship.wav", 1, 8, 11025, 1.28),
    };
    return rows;
}

// Registers before each lookup, so a test works when run alone or in any order. An empty span
// means the name was not found.
std::span<const std::uint8_t> Find(const std::string& name) {
    RegisterEmbeddedResources();
    return FindResource("incbin::" + name);
}

// PNG stores its numbers with the high byte first: 00 00 00 64 in hex reads as 100. The bytes are
// widened to unsigned before the shift, because 0x89 shifted by 24 would not fit a signed int.
// There is no bounds check; the caller must have made sure that four bytes follow.
std::uint32_t Be32(std::span<const std::uint8_t> b, size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
           b[at + 3];
}
std::uint32_t Le16(std::span<const std::uint8_t> b, size_t at) { return b[at] | (std::uint32_t{b[at + 1]} << 8); }
// Stops at the end of the tag and returns false, rather than reading on, when the data runs out
// first.
bool Tag(std::span<const std::uint8_t> b, size_t at, const char* tag) {
    for (size_t i = 0; tag[i]; ++i)
        if (at + i >= b.size() || b[at + i] != static_cast<std::uint8_t>(tag[i])) return false;
    return true;
}

void CheckPng(const TResourceRow& row, std::span<const std::uint8_t> b) {
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 33 bytes are the 8 of the signature plus the whole IHDR chunk: 4 length, 4 type, 13 data, 4
    // checksum. This covers every fixed index below. A failed assertion leaves just this function,
    // so the calling loop goes on to the next row.
    ASSERT_GE(b.size(), 33u);
    for (int i = 0; i < 8; ++i) ASSERT_EQ(b[i], signature[i]) << "PNG signature byte " << i;
    EXPECT_EQ(Be32(b, 8), 13u) << "IHDR length";
    EXPECT_TRUE(Tag(b, 12, "IHDR"));
    EXPECT_EQ(Be32(b, 16), static_cast<std::uint32_t>(row.width));
    EXPECT_EQ(Be32(b, 20), static_cast<std::uint32_t>(row.height));
    EXPECT_EQ(b[24], 8) << "bit depth";
    EXPECT_EQ(b[25], row.colourType) << "colour type";
    EXPECT_EQ(b[28], 0) << "interlace";
}

void CheckWav(const TResourceRow& row, std::span<const std::uint8_t> b) {
    // The plain PCM header: 12 bytes of RIFF and WAVE, 24 of the fmt chunk, 8 of the data chunk's
    // head. The fixed offsets below rely on this layout with no other chunk in between.
    ASSERT_GE(b.size(), 44u);
    EXPECT_TRUE(Tag(b, 0, "RIFF"));
    // The RIFF size leaves out the tag and the size field themselves, 8 bytes.
    EXPECT_EQ(LittleEndian32(b, 4), b.size() - 8) << "RIFF size";
    EXPECT_TRUE(Tag(b, 8, "WAVE"));
    EXPECT_TRUE(Tag(b, 12, "fmt "));
    EXPECT_EQ(LittleEndian32(b, 16), 16u);
    EXPECT_EQ(Le16(b, 20), 1u) << "PCM";
    EXPECT_EQ(Le16(b, 22), static_cast<std::uint32_t>(row.channels));
    EXPECT_EQ(LittleEndian32(b, 24), static_cast<std::uint32_t>(row.rate));
    // Bytes for one sample of all channels together: 1 channel of 16 bits gives 2, and so do 2
    // channels of 8 bits.
    const std::uint32_t blockAlign = row.channels * row.bits / 8;
    EXPECT_EQ(LittleEndian32(b, 28), row.rate * blockAlign) << "byte rate";
    EXPECT_EQ(Le16(b, 32), blockAlign);
    EXPECT_EQ(Le16(b, 34), static_cast<std::uint32_t>(row.bits));
    EXPECT_TRUE(Tag(b, 36, "data"));
    const std::uint32_t dataSize = LittleEndian32(b, 40);
    // Not an equality, since a pad byte or further chunks may follow the samples.
    EXPECT_LE(44u + dataSize, b.size());
    EXPECT_EQ(dataSize % blockAlign, 0u);
    // For example 1540 data bytes of 16-bit mono at 11025 Hz are 770 samples, or 0.0698 s, which
    // matches a row of 0.07.
    const double seconds = static_cast<double>(dataSize) / blockAlign / row.rate;
    EXPECT_NEAR(seconds, row.seconds, 0.05);
}

TEST(Resources, EveryEmbeddedFileMatchesItsFormat) {
    for (const TResourceRow& row : Rows()) {
        SCOPED_TRACE(row.name);
        const std::span<const std::uint8_t> bytes = Find(row.name);
        // Placed in the test body, this assertion ends the whole test at the first missing
        // resource, unlike those inside the two check functions.
        ASSERT_FALSE(bytes.empty()) << "not embedded";
        switch (row.kind) {
            case TKind::Png: CheckPng(row, bytes); break;
            case TKind::Wav: CheckWav(row, bytes); break;
            case TKind::Font:
                ASSERT_GE(bytes.size(), 4u);
                // 00 01 00 00 is the version that opens a font file with TrueType outlines.
                EXPECT_EQ(bytes[0], 0x00);
                EXPECT_EQ(bytes[1], 0x01);
                EXPECT_EQ(bytes[2], 0x00);
                EXPECT_EQ(bytes[3], 0x00);
                break;
        }
    }
}

// A name is found only as it was registered: no separator is folded into another, and
// no doubled one into a single one.
TEST(Resources, NamesAreMatchedExactly) {
    // The control: the right spelling is found, so the empty results below come from the spelling
    // and not from a missing font.
    EXPECT_FALSE(Find("res/play-regular.ttf").empty());
    EXPECT_TRUE(Find("res\\play-regular.ttf").empty());
    EXPECT_TRUE(Find("res//play-regular.ttf").empty());
    EXPECT_TRUE(Find("res/Play-Regular.ttf").empty());
}

TEST(Resources, UnknownNamesAndMissingPrefixGiveNothing) {
    RegisterEmbeddedResources();
    EXPECT_TRUE(FindResource("incbin::res/nothing.png").empty());
    EXPECT_TRUE(FindResource("incbin::").empty());
    EXPECT_TRUE(FindResource("res/ship.png").empty());
    EXPECT_TRUE(FindResource("incbin:res/ship.png").empty());
    EXPECT_TRUE(FindResource("").empty());
    EXPECT_FALSE(FindResource("incbin::res/ship.png").empty());
}

// --- What the pictures show -------------------------------------------------------------

struct TPicture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // straight RGBA, 8 bits a channel
    // Rows lie one after the other without padding, 4 bytes a pixel: in a picture 16 wide, pixel
    // (3, 2) starts at (2 * 16 + 3) * 4 = 140. The coordinates are not checked, and the pointer
    // lives no longer than the picture's data.
    const std::uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    bool Black(int x, int y) const { return At(x, y)[0] == 0 && At(x, y)[1] == 0 && At(x, y)[2] == 0; }
};

// On failure the picture comes back with width 0 and no pixels, so callers must assert the width
// before they use At or Black.
TPicture Decode(const std::string& name) {
    const std::span<const std::uint8_t> bytes = Find(name);
    TPicture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (bytes.empty() || !png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return picture;
    // Must come after the header is read, which sets the format to the file's own, and before the
    // buffer is sized, which depends on it. Files without alpha get 255 in the fourth byte.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return picture;
    }
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgba = std::move(pixels);
    return picture;
}

const char* const kMaskedPictures[] = {"res/lg.png",     "res/med.png",        "res/sm.png",
                                       "res/ufo.png",    "res/turret.png",     "res/ship.png",
                                       "res/shield.png", "res/ufomissile.png", "res/missile.png"};

TEST(ResourcePictures, ShapesSitOnATransparentBlackBorder) {
    for (const char* name : kMaskedPictures) {
        SCOPED_TRACE(name);
        const TPicture p = Decode(name);
        ASSERT_GT(p.width, 0);
        int solid = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                // Opaque even on the border: black alone marks the background here, not alpha.
                EXPECT_EQ(p.At(x, y)[3], 255);
                if (!p.Black(x, y)) ++solid;
            }
        EXPECT_GT(solid, p.width * p.height / 10) << "too little drawn";
        for (int x = 0; x < p.width; ++x) {
            EXPECT_TRUE(p.Black(x, 0)) << "top row, x " << x;
            EXPECT_TRUE(p.Black(x, p.height - 1)) << "bottom row, x " << x;
        }
        for (int y = 0; y < p.height; ++y) {
            EXPECT_TRUE(p.Black(0, y)) << "left column, y " << y;
            EXPECT_TRUE(p.Black(p.width - 1, y)) << "right column, y " << y;
        }
    }
}

// The rightmost drawn column of a cell only has pixels near the cell's middle row: the
// shape points right (the ship's nose, the turret's barrel, the tips of the missiles).
void ExpectPointsRight(const TPicture& p, int x0, int cellWidth) {
    // Columns are scanned from left to right, so the last hit is the rightmost drawn one. An empty
    // cell leaves -1, which the assertion stops before it is used as a column.
    int front = -1;
    for (int x = x0; x < x0 + cellWidth; ++x)
        for (int y = 0; y < p.height; ++y)
            if (!p.Black(x, y)) front = x;
    ASSERT_GE(front, x0);
    EXPECT_GT(front, x0 + cellWidth * 3 / 4) << "the front is not at the right";
    for (int y = 0; y < p.height; ++y) {
        if (p.Black(front, y)) continue;
        // Twice the distance from the pixel's centre to the middle, which keeps it in whole
        // numbers. At height 32 the limit is 10, so y 11 to 20 pass; at height 10 it is 4, so y 3
        // to 6 pass.
        EXPECT_LE(std::abs(2 * y + 1 - p.height), p.height / 4 + 2) << "front pixel off-centre at y " << y;
    }
}

TEST(ResourcePictures, ShipsTurretAndMissilesPointRight) {
    for (const char* name : {"res/ship.png", "res/turret.png", "res/missile.png", "res/ufomissile.png"}) {
        SCOPED_TRACE(name);
        const TPicture p = Decode(name);
        ASSERT_GT(p.width, 0);
        ExpectPointsRight(p, 0, p.width);
    }
    const TPicture ufo = Decode("res/ufo.png");
    // Four cells of 32 pixels; the assertion keeps every cell's columns inside the picture.
    ASSERT_EQ(ufo.width, 128);
    for (int frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE(frame);
        ExpectPointsRight(ufo, frame * 32, 32);
    }
}

TEST(ResourcePictures, SaucerFramesAreAnimated) {
    const TPicture ufo = Decode("res/ufo.png");
    ASSERT_EQ(ufo.width, 128);
    // Each of the six pairs is compared once, not just neighbouring frames.
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b) {
            int different = 0;
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    for (int c = 0; c < 3; ++c)
                        if (ufo.At(a * 32 + x, y)[c] != ufo.At(b * 32 + x, y)[c]) ++different;
            EXPECT_GT(different, 0) << "frames " << a << " and " << b << " are the same";
        }
}

TEST(ResourcePictures, RocksAreGrey) {
    for (const char* name : {"res/lg.png", "res/med.png", "res/sm.png"}) {
        SCOPED_TRACE(name);
        const TPicture p = Decode(name);
        ASSERT_GT(p.width, 0);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const std::uint8_t* c = p.At(x, y);
                // Grey means nearly equal channels: (120, 110, 95) gives 10 + 15 = 25 and passes,
                // (120, 100, 75) gives 45 and fails.
                EXPECT_LE(std::abs(c[0] - c[1]) + std::abs(c[1] - c[2]), 40) << "at " << x << "," << y;
            }
    }
}

TEST(ResourcePictures, SparkIsAnOpaqueGlowFadingToBlack) {
    const TPicture p = Decode("res/spark.png");
    ASSERT_EQ(p.width, 64);
    ASSERT_EQ(p.height, 64);
    // An assertion, so a wrong alpha is reported once and not up to 4096 times.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(p.At(x, y)[3], 255) << "alpha at " << x << "," << y;
    EXPECT_GT(p.At(32, 32)[0], 200);
    EXPECT_GT(p.At(32, 32)[0], p.At(0, 0)[0]);
    // Along the middle row the red channel must fall with distance from the centre: 0, 16, then 28
    // pixels out.
    EXPECT_GT(p.At(32, 32)[0], p.At(16, 32)[0]);
    EXPECT_GT(p.At(16, 32)[0], p.At(4, 32)[0]);
    EXPECT_TRUE(p.Black(0, 0));
}

// --- The generator ----------------------------------------------------------------------

TEST(ResourceGenerator, WritesExactlyTheCommittedFiles) {
#ifndef VORRAKAI_GEN_ASSETS
    GTEST_SKIP() << "the asset generator is not built";
#else
    namespace fs = std::filesystem;
    const TTemporaryFolder folder(TTemporaryFolder::TEnter::No);
    const fs::path out = folder.Path() / "generated";  // the generator makes it
    // Both paths are quoted so that a space in one does not split it into two arguments.
    const std::string command = std::string("\"") + VORRAKAI_GEN_ASSETS + "\" \"" + out.string() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const fs::path committed = fs::path(VORRAKAI_SOURCE_DIR) / "res";
    int files = 0;
    for (const TResourceRow& row : Rows()) {
        if (row.kind == TKind::Font) continue;
        const std::string file = fs::path(row.name).filename().string();
        SCOPED_TRACE(file);
        const TBytes made = ReadFileBytes((out / file).string());
        // Checked first because two empty results would compare equal.
        ASSERT_FALSE(made.empty()) << "not written by the generator";
        EXPECT_TRUE(made == ReadFileBytes((committed / file).string()))
            << "res/" << file << " differs from what the generator writes: run the regenerate-assets target";
        ++files;
    }
    EXPECT_EQ(files, 19);
    // The desktop icons, which the install rules take from res/icons/, and the browser
    // page's (192 and 512) for its manifest.
    std::vector<std::string> icons;
    for (int size : {16, 32, 48, 64, 128, 192, 256, 512}) icons.push_back("vorrakai-" + std::to_string(size) + ".png");
    icons.push_back("vorrakai.svg");
    for (const std::string& icon : icons) {
        SCOPED_TRACE("icons/" + icon);
        const TBytes made = ReadFileBytes((out / "icons" / icon).string());
        ASSERT_FALSE(made.empty()) << "not written by the generator";
        EXPECT_TRUE(made == ReadFileBytes((committed / "icons" / icon).string()))
            << "res/icons/" << icon << " differs from what the generator writes: run the regenerate-assets target";
    }
    int written = 0;
    // Does not descend into subfolders, so the icons folder counts as one entry beside the 19
    // files; its contents are counted below.
    for ([[maybe_unused]] const fs::directory_entry& entry : fs::directory_iterator(out)) ++written;
    EXPECT_EQ(written, 20) << "the generator wrote other files too (19 and the icons folder)";
    int iconsWritten = 0;
    for ([[maybe_unused]] const fs::directory_entry& entry : fs::directory_iterator(out / "icons")) ++iconsWritten;
    EXPECT_EQ(iconsWritten, static_cast<int>(icons.size())) << "the generator wrote other icons too";
#endif
}

}  // namespace
