// Screenshots as PNG: the file is 8-bit RGB, not interlaced, and holds exactly the pixels.
#include "platform/canvas.h"
#include "platform/png_write.h"

#include <png.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a folder of its own, in which files are named through PathOf and read back as
// raw bytes.
class PngWriteTest : public ::testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

    // A file that can't be opened reads as an empty string, so a missing file shows up as a failed
    // comparison.
    std::string Contents(const std::string& name) const {
        std::ifstream in(PathOf(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Must stay declared before folder_, which is initialised from it.
    TTemporaryFolder temporaryFolder_{TTemporaryFolder::TEnter::No};
    const fs::path folder_ = temporaryFolder_.Path();
};

// Every channel of every pixel differs, so a swapped channel or an off-by-one row shows.
TPixmap MakePixmap(int width, int height) {
    // Pixel (1, 2) gets red 41, green 102 and blue 32. Keep pictures within 7 × 6: at x = 7 red
    // would be 281 and spill out of its 8 bits, and green does so from y = 6.
    TPixmap pixmap{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixmap.pixels.push_back(0xFF000000u | std::uint32_t(x * 40 + 1) << 16 | std::uint32_t(y * 50 + 2) << 8 |
                                    std::uint32_t(x * 7 + y * 11 + 3));
    return pixmap;
}

std::uint32_t BigEndian32(const std::string& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    // The cast matters where char is signed: a byte of 0x80 or more would otherwise be
    // sign-extended and overwrite the bytes already gathered.
    for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

TEST_F(PngWriteTest, FileIsEightBitRgbNotInterlacedWithTheSamePixels) {
    for (const int level : {0, 6, 9}) {
        SCOPED_TRACE(level);
        const TPixmap pixmap = MakePixmap(5, 3);
        ASSERT_TRUE(SavePixmapPng(pixmap, PathOf("shot.png"), level));

        // The header as stored, since the reader below would convert whatever it found.
        const std::string file = Contents("shot.png");
        // The 8-byte signature plus the whole IHDR chunk: 4 length, 4 type, 13 data and 4 checksum
        // bytes. Stopping here keeps the fixed offsets below inside the string.
        ASSERT_GE(file.size(), 33u);
        ASSERT_EQ(file.substr(12, 4), "IHDR");
        EXPECT_EQ(BigEndian32(file, 16), 5u);
        EXPECT_EQ(BigEndian32(file, 20), 3u);
        EXPECT_EQ(file[24], 8) << "bit depth";
        EXPECT_EQ(file[25], PNG_COLOR_TYPE_RGB) << "colour type";
        EXPECT_EQ(file[28], PNG_INTERLACE_NONE) << "interlace";

        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_memory(&image, file.data(), file.size()));
        // Set after the begin call, which fills in the file's own format, and before
        // PNG_IMAGE_SIZE, which computes the buffer from it.
        image.format = PNG_FORMAT_RGB;
        std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
        std::vector<std::uint32_t> pixels;
        for (std::size_t i = 0; i < rgb.size(); i += 3)
            pixels.push_back(0xFF000000u | std::uint32_t(rgb[i]) << 16 | std::uint32_t(rgb[i + 1]) << 8 | rgb[i + 2]);
        EXPECT_EQ(pixels, pixmap.pixels);

        // Encoded into memory (a screenshot that is downloaded, not written): the same bytes.
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(EncodePixmapPng(pixmap, level, bytes));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), file);
    }
}

// Each failing save aims at a name that must not change or appear, and failures are reported only
// through the return value.
TEST_F(PngWriteTest, FailureLeavesTheOldFileAndWritesNothingElse) {
    std::ofstream(PathOf("shot.png"), std::ios::binary) << "old";
    TPixmap wrongSize = MakePixmap(4, 4);
    // Leaves 15 pixels for a 4 × 4 picture.
    wrongSize.pixels.pop_back();
    EXPECT_FALSE(SavePixmapPng(wrongSize, PathOf("shot.png"), 6));
    EXPECT_FALSE(SavePixmapPng(TPixmap{}, PathOf("shot.png"), 6));
    EXPECT_FALSE(SavePixmapPng(MakePixmap(2, 2), PathOf("no-such-folder/shot.png"), 6));
    // Wider than libpng accepts by default: its error path, which must clean up quietly.
    EXPECT_FALSE(SavePixmapPng(TPixmap{1100000, 1, std::vector<std::uint32_t>(1100000)}, PathOf("shot.png"), 6));
    EXPECT_EQ(Contents("shot.png"), "old");
    // Just shot.png: no partial file stays behind, and the missing folder isn't created.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator{}), 1);

    // Filled beforehand to show that a failed encoding empties the buffer instead of leaving old
    // bytes in it.
    std::vector<std::uint8_t> bytes{1, 2, 3};
    EXPECT_FALSE(EncodePixmapPng(wrongSize, 6, bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(EncodePixmapPng(TPixmap{1100000, 1, std::vector<std::uint32_t>(1100000)}, 6, bytes));
    EXPECT_TRUE(bytes.empty());
}

}  // namespace
