// Screenshots: the file name from the date and time texts, and the PNG that is written.
#include "records/screenshot.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/clock.h"
#include "tests/screenshot_helpers.h"
#include "tests/system_support.h"
#include "tests/test_support.h"

namespace {

// Checks SaveScreenshot by what it leaves on disk: each saving test works in its own temporary
// folder with an 800 by 600 canvas, saves, then reads the folder back. Expected file names come
// from ScreenshotName, which is itself checked first against literal strings. Because names follow
// the clock, a test either accepts the second before or after the save, or starts at the beginning
// of a second and skips if that second has run out.
TEST(ScreenshotName, BuiltFromTheLocalDateAndTime) {
    const struct {
        int year, month, day, hours, minutes, seconds;
        const char* name;
    } cases[] = {
        {2007, 3, 1, 0, 0, 7, "screenshot-20070301000007.png"},
        {2006, 12, 14, 9, 5, 3, "screenshot-20061214090503.png"},
        {2010, 1, 31, 23, 59, 59, "screenshot-20100131235959.png"},
        {1999, 12, 31, 23, 59, 60, "screenshot-19991231235960.png"},  // a leap second
    };
    for (const auto& entry : cases) {
        std::tm local{};
        // std::tm counts years from 1900 and months from 0, so March 2007 is stored as 107 and 2.
        local.tm_year = entry.year - 1900;
        local.tm_mon = entry.month - 1;
        local.tm_mday = entry.day;
        local.tm_hour = entry.hours;
        local.tm_min = entry.minutes;
        local.tm_sec = entry.seconds;
        EXPECT_EQ(ScreenshotName(local), entry.name);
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

    // The save may cross into the next second, so the name is taken on both sides of it and either
    // one is accepted.
    const std::string before = ScreenshotName(LocalTimeNow());
    SaveScreenshot();
    const std::string after = ScreenshotName(LocalTimeNow());
    ClearCanvas();

    const std::vector<std::string> files = folder.FileNames();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0] == before || files[0] == after) << files[0];
    EXPECT_EQ(files[0].size(), std::string("screenshot-YYYYMMDDhhmmss.png").size());

    // Signature, then IHDR: width, height, bit depth 8, colour type 2 (RGB), not interlaced.
    const TBytes bytes = ReadFileBytes(files[0]);
    // 33 bytes are the 8-byte signature plus the whole IHDR chunk: length 4, type 4, data 13, CRC
    // 4. The comparison stops at 29, before the CRC.
    ASSERT_GE(bytes.size(), 33u);
    const TBytes header(bytes.begin(), bytes.begin() + 29);
    const TBytes expected = {0x89, 'P', 'N', 'G',  0x0D, 0x0A, 0x1A, 0x0A, 0,    0, 0, 13, 'I', 'H', 'D',
                             'R',  0,   0,   0x03, 0x20, 0,    0,    0x02, 0x58, 8, 2, 0,  0,   0};
    EXPECT_EQ(header, expected);

    // The picture is the frame: the rectangle where it was drawn, black elsewhere.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, files[0].c_str()), 0);
    // Set between the two read calls: the first fills in the file's own format, and this one
    // decides both the buffer size, 800 * 600 * 3 bytes, and the layout of the pixels.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0);
    const auto pixel = [&](int x, int y) {
        // Rows are packed without padding, so pixel (10, 20) starts at (20 * 800 + 10) * 3 =
        // 48030.
        const std::size_t at = (static_cast<std::size_t>(y) * 800 + x) * 3;
        return std::vector<int>{rgb[at], rgb[at + 1], rgb[at + 2]};
    };
    EXPECT_EQ(pixel(10, 20), (std::vector<int>{200, 100, 50}));
    // The last pixel inside: 10 + 30 - 1 = 39 and 20 + 40 - 1 = 59.
    EXPECT_EQ(pixel(39, 59), (std::vector<int>{200, 100, 50}));
    EXPECT_EQ(pixel(40, 60), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(pixel(799, 599), (std::vector<int>{0, 0, 0}));
}

TEST(SaveScreenshot, ThreeInOneSecondAreThreeFilesAndNoneIsReplaced) {
    TTemporaryFolder folder;
    CreateCanvas(800, 600);
    const std::string name = NameAtTheStartOfASecond();
    for (const std::uint8_t red : {10, 20, 30}) {
        FillCanvas(red);
        SaveScreenshot();
    }
    ClearCanvas();
    // If the clock still gives the same name, all three saves fell within that second; otherwise
    // the names below would not apply.
    if (ScreenshotName(LocalTimeNow()) != name) {
        GTEST_SKIP() << "the machine took over a second for three screenshots";
    }
    std::vector<std::string> files = folder.FileNames();
    std::sort(files.begin(), files.end());
    // '-' sorts before '.', so the numbered copies come ahead of the plain name.
    EXPECT_EQ(files, (std::vector<std::string>{WithCopyNumber(name, 2), WithCopyNumber(name, 3), name}));
    // The red value tells which save wrote which file: the first keeps the plain name, and 10 in
    // the red byte is 0x0A0000.
    EXPECT_EQ(TopLeftPixelOf(name), 10L << 16);
    EXPECT_EQ(TopLeftPixelOf(WithCopyNumber(name, 2)), 20L << 16);
    EXPECT_EQ(TopLeftPixelOf(WithCopyNumber(name, 3)), 30L << 16);
}

TEST(SaveScreenshot, AFileOrAFolderAtTheNameIsLeftAlone) {
    for (const char* what : {"file", "folder"}) {
        SCOPED_TRACE(what);
        TTemporaryFolder folder;
        CreateCanvas(800, 600);
        WriteFileBytes("kept.txt", {'k', 'e', 'p', 't'});
        const std::string name = NameAtTheStartOfASecond();
        const std::string kind = what;
        if (kind == "file") WriteFileBytes(name, {'o', 'l', 'd'});
        if (kind == "folder") std::filesystem::create_directory(name);
        FillCanvas(40);
        SaveScreenshot();
        ClearCanvas();
        if (ScreenshotName(LocalTimeNow()) != name) {
            GTEST_SKIP() << "the machine took over a second for one screenshot";
        }
        EXPECT_EQ(ReadFileBytes("kept.txt"), (TBytes{'k', 'e', 'p', 't'}));
        if (kind == "file") {
            EXPECT_EQ(ReadFileBytes(name), (TBytes{'o', 'l', 'd'}));
        } else {
            EXPECT_TRUE(std::filesystem::is_directory(name));
        }
        EXPECT_FALSE(std::filesystem::exists("missing.txt"));
        EXPECT_EQ(TopLeftPixelOf(WithCopyNumber(name, 2)), 40L << 16);
        // kept.txt, the entry already at the name and the new copy; a leftover temporary file
        // would make it four.
        EXPECT_EQ(folder.FileNames().size(), 3u);
    }
}

// A screenshot that cannot be written says so on stderr, one line with the name and the
// reason, and leaves nothing behind. (stderr goes to a pipe here: the file-size limit that
// makes the write fail would cut a file short too.)
TEST(SaveScreenshot, AFailureIsReportedOnStderr) {
    TTemporaryFolder folder;
    CreateCanvas(800, 600);
    const std::string printed = StderrThroughAPipe([] { WithFileSizeLimit(0, [] { SaveScreenshot(); }); });

    EXPECT_TRUE(folder.FileNames().empty());
    EXPECT_TRUE(printed.starts_with("Vorrakai: cannot write screenshot-")) << printed;
    EXPECT_TRUE(printed.ends_with(".png: " + std::string(std::strerror(EFBIG)) + "\n")) << printed;
    // The start and end checks alone would also pass with extra lines in between.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
}

}  // namespace
