// Screenshots: the file name from the date and time texts, and the PNG that is written.
#include "records/screenshot.h"

#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/clock.h"
#include "records_test_support.h"

namespace {

TEST(ScreenshotName, BuiltFromTheDateAndTimeTexts) {
    const struct {
        const char* date;
        const char* time;
        const char* name;
    } cases[] = {
        {"01 Mar 2007", "00:00:07", "screenshot-20070301000007.png"},
        {"14 Dec 2006", "09:05:03", "screenshot-20061214090503.png"},
        {"31 Jan 2010", "23:59:59", "screenshot-20100131235959.png"},
        // The abbreviation is raised to capitals before the month is looked up.
        {"05 sep 2011", "12:00:00", "screenshot-20110905120000.png"},
        // A month in another language finds no number: twelve digits instead of fourteen.
        {"01 Okt 2007", "10:20:30", "screenshot-200701102030.png"},
        {"01 mrt 2007", "00:00:07", "screenshot-200701000007.png"},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(ScreenshotName(entry.date, entry.time), entry.name) << entry.date << " " << entry.time;
    }
}

TEST(SaveScreenshot, WritesTheWholeFrameAsAnRgbPngNamedAfterNow) {
    TTemporaryFolder folder;
    CreateCanvas(800, 600);
    ResetDrawState();
    SetBlend(TBlend::Solid);
    SetColor(200, 100, 50);
    DrawRect(10, 20, 30, 40);
    ResetDrawState();

    const std::string before = ScreenshotName(CurrentDate(), CurrentTime());
    SaveScreenshot();
    const std::string after = ScreenshotName(CurrentDate(), CurrentTime());
    Cls();

    const std::vector<std::string> files = folder.FileNames();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0] == before || files[0] == after) << files[0];
    EXPECT_EQ(files[0].size(), std::string("screenshot-YYYYMMDDhhmmss.png").size());

    // Signature, then IHDR: width, height, bit depth 8, colour type 2 (RGB), not interlaced.
    const TBytes bytes = ReadFileBytes(files[0]);
    ASSERT_GE(bytes.size(), 33u);
    const TBytes header(bytes.begin(), bytes.begin() + 29);
    const TBytes expected = {0x89, 'P',  'N',  'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D',
                             'R',  0,    0,    0x03, 0x20, 0,   0,    0x02, 0x58, 8, 2, 0, 0, 0};
    EXPECT_EQ(header, expected);

    // The picture is the frame: the rectangle where it was drawn, black elsewhere.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, files[0].c_str()), 0);
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0);
    const auto pixel = [&](int x, int y) {
        const std::size_t at = (static_cast<std::size_t>(y) * 800 + x) * 3;
        return std::vector<int>{rgb[at], rgb[at + 1], rgb[at + 2]};
    };
    EXPECT_EQ(pixel(10, 20), (std::vector<int>{200, 100, 50}));
    EXPECT_EQ(pixel(39, 59), (std::vector<int>{200, 100, 50}));
    EXPECT_EQ(pixel(40, 60), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(pixel(799, 599), (std::vector<int>{0, 0, 0}));
}

}  // namespace
