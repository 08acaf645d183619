// Screenshots: the file name from the date and time texts, and the PNG that is written.
#include "records/screenshot.h"

#include <gtest/gtest.h>
#include <png.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/clock.h"
#include "tests/posix_support.h"
#include "tests/test_support.h"

namespace {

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
    ASSERT_GE(bytes.size(), 33u);
    const TBytes header(bytes.begin(), bytes.begin() + 29);
    const TBytes expected = {0x89, 'P', 'N', 'G',  0x0D, 0x0A, 0x1A, 0x0A, 0,    0, 0, 13, 'I', 'H', 'D',
                             'R',  0,   0,   0x03, 0x20, 0,    0,    0x02, 0x58, 8, 2, 0,  0,   0};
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

// The top-left pixel of a PNG file as 0xRRGGBB, or -1 when it does not read.
long TopLeftPixelOf(const std::string& path) {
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
std::string NameAtTheStartOfASecond() {
    const std::string before = ScreenshotName(LocalTimeNow());
    for (;;) {
        const std::string now = ScreenshotName(LocalTimeNow());
        if (now != before) return now;
        usleep(1000);
    }
}

std::string WithCopyNumber(const std::string& name, int copy) {
    return name.substr(0, name.size() - 4) + "-" + std::to_string(copy) + ".png";
}

void FillCanvas(std::uint8_t red) {
    ResetDrawState();
    SetBlend(TBlend::Solid);
    SetColor(red, 0, 0);
    DrawRect(0, 0, 800, 600);
    ResetDrawState();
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
    if (ScreenshotName(LocalTimeNow()) != name) {
        GTEST_SKIP() << "the machine took over a second for three screenshots";
    }
    std::vector<std::string> files = folder.FileNames();
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{WithCopyNumber(name, 2), WithCopyNumber(name, 3), name}));
    EXPECT_EQ(TopLeftPixelOf(name), 10L << 16);
    EXPECT_EQ(TopLeftPixelOf(WithCopyNumber(name, 2)), 20L << 16);
    EXPECT_EQ(TopLeftPixelOf(WithCopyNumber(name, 3)), 30L << 16);
}

TEST(SaveScreenshot, AFileALinkOrAFolderAtTheNameIsLeftAlone) {
    for (const char* what : {"file", "link", "dangling link", "folder"}) {
        SCOPED_TRACE(what);
        TTemporaryFolder folder;
        CreateCanvas(800, 600);
        WriteFileBytes("kept.txt", {'k', 'e', 'p', 't'});
        const std::string name = NameAtTheStartOfASecond();
        const std::string kind = what;
        if (kind == "file") WriteFileBytes(name, {'o', 'l', 'd'});
        if (kind == "link") std::filesystem::create_symlink("kept.txt", name);
        if (kind == "dangling link") std::filesystem::create_symlink("missing.txt", name);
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
        } else if (kind == "folder") {
            EXPECT_TRUE(std::filesystem::is_directory(name));
        } else {
            EXPECT_TRUE(std::filesystem::is_symlink(name));
        }
        EXPECT_FALSE(std::filesystem::exists("missing.txt"));
        EXPECT_EQ(TopLeftPixelOf(WithCopyNumber(name, 2)), 40L << 16);
        EXPECT_EQ(folder.FileNames().size(), 3u);
    }
}

// A screenshot that cannot be written says so on stderr, one line with the name and the
// reason, and leaves nothing behind. (stderr goes to a pipe here: the file-size limit that
// makes the write fail would cut a file short too.)
TEST(SaveScreenshot, AFailureIsReportedOnStderr) {
    TTemporaryFolder folder;
    CreateCanvas(800, 600);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    std::fflush(stderr);
    const int savedStderr = dup(2);
    dup2(pipeEnds[1], 2);
    WithFileSizeLimit(0, [] { SaveScreenshot(); });
    std::fflush(stderr);
    dup2(savedStderr, 2);
    close(savedStderr);
    close(pipeEnds[1]);
    std::string printed;
    char buffer[512];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) printed.append(buffer, got);
    close(pipeEnds[0]);

    EXPECT_TRUE(folder.FileNames().empty());
    EXPECT_TRUE(printed.starts_with("Vorrakai: cannot write screenshot-")) << printed;
    EXPECT_TRUE(printed.ends_with(".png: " + std::string(std::strerror(EFBIG)) + "\n")) << printed;
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
}

// A screenshot killed while it was being written (kill -9 during F2) leaves its temporary
// file, named for a second that never comes again. The next F2 removes every such leftover
// that no process holds, and nothing else.
TEST(SaveScreenshot, LeftoversOfKilledScreenshotsGoAtTheNextOne) {
    TTemporaryFolder folder;
    CreateCanvas(800, 600);
    const std::vector<std::string> leftovers = {
        ".screenshot-20200101000000.png.tmp-AbC123", ".screenshot-20200101000000-2.png.tmp-XyZ789",
        ".screenshot-200101000000.png.tmp-Qw3rty",  // a date in another language
    };
    const std::vector<std::string> kept = {
        ".screenshot-20200101000001.png.tmp-Held00",  // a screenshot still being written
        ".screenshot-mine.png.tmp-AbC123",            // not a name the game makes
        ".notes.txt.tmp-AbC123",
        "screenshot-20200101000000.png",
    };
    for (const std::string& name : leftovers) WriteFileBytes(name, {'h', 'a', 'l', 'f'});
    for (const std::string& name : kept) WriteFileBytes(name, {'k', 'e', 'p', 't'});
    const int held = open(kept[0].c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    SaveScreenshot();
    close(held);
    ClearCanvas();

    std::vector<std::string> names = folder.FileNames();
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    const auto screenshot = std::find_if(names.begin(), names.end(), [&](const std::string& name) {
        return name.starts_with("screenshot-") && name != kept.back();
    });
    ASSERT_NE(screenshot, names.end()) << "no new screenshot";
    names.erase(screenshot);
    EXPECT_EQ(names, expected);
}

// The same with a real kill: a process taking screenshots one after another is killed
// with SIGKILL until it leaves a temporary file behind. An F2 in a later second, under
// another name, removes it.
TEST(SaveScreenshot, AScreenshotKilledHalfWayLeavesNothingAfterTheNextF2) {
    TTemporaryFolder folder;
    CreateCanvas(800, 600);
    const auto leftovers = [&folder] {
        std::vector<std::string> found;
        for (const std::string& name : folder.FileNames()) {
            if (name.starts_with(".screenshot-")) found.push_back(name);
        }
        return found;
    };
    for (int round = 0; round < 100 && leftovers().empty(); ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;) SaveScreenshot();
        }
        usleep(static_cast<useconds_t>(30000 + 7000 * (round % 10)));
        kill(child, SIGKILL);
        ASSERT_EQ(waitpid(child, nullptr, 0), child);
    }
    ASSERT_FALSE(leftovers().empty()) << "no kill landed while a screenshot was being written";

    NameAtTheStartOfASecond();
    SaveScreenshot();
    ClearCanvas();
    EXPECT_TRUE(leftovers().empty()) << leftovers().front();
}

}  // namespace
