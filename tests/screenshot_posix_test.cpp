// Screenshots and what Linux alone can leave at their names: a link, a temporary file
// another process holds with flock, and one a screenshot killed with SIGKILL left.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "records/screenshot.h"
#include "tests/posix_support.h"
#include "tests/screenshot_helpers.h"
#include "tests/test_support.h"

namespace {

TEST(SaveScreenshot, ALinkAtTheNameIsLeftAlone) {
    for (const char* what : {"link", "dangling link"}) {
        SCOPED_TRACE(what);
        TTemporaryFolder folder;
        CreateCanvas(800, 600);
        WriteFileBytes("kept.txt", {'k', 'e', 'p', 't'});
        const std::string name = NameAtTheStartOfASecond();
        const std::string kind = what;
        if (kind == "link") std::filesystem::create_symlink("kept.txt", name);
        if (kind == "dangling link") std::filesystem::create_symlink("missing.txt", name);
        FillCanvas(40);
        SaveScreenshot();
        ClearCanvas();
        if (ScreenshotName(LocalTimeNow()) != name) {
            GTEST_SKIP() << "the machine took over a second for one screenshot";
        }
        EXPECT_EQ(ReadFileBytes("kept.txt"), (TBytes{'k', 'e', 'p', 't'}));
        EXPECT_TRUE(std::filesystem::is_symlink(name));
        EXPECT_FALSE(std::filesystem::exists("missing.txt"));
        EXPECT_EQ(TopLeftPixelOf(WithCopyNumber(name, 2)), 40L << 16);
        EXPECT_EQ(folder.FileNames().size(), 3u);
    }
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
