// "sound.opt" in a folder and a file of another owner: saves as an ordinary user (a forked
// child that gives up root, so Linux only).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/files.h"
#include "records/sound_settings.h"
#include "tests/posix_support.h"
#include "tests/test_support.h"

namespace {

// "sound.opt" as the game writes it.
TBytes SoundFileBytes(int volume, bool muted) {
    const std::string text = "volume " + std::to_string(volume) + "\r\n" + (muted ? "sound off" : "sound on") + "\r\n";
    return TBytes(text.begin(), text.end());
}

// Run as an ordinary user: a file the player may not write is left as it is and the failure
// is said once, however often the keys are pressed; a file that is written keeps its mode.
TEST(SoundSettingsFile, AFileThatMayNotBeWrittenStaysAndIsSaidOnceAndModesAreKept) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to switch to an ordinary user (uid 65534)";
    const TTemporaryFolder folder;
    ASSERT_EQ(chmod(".", 0755), 0);  // root's folder: the user may enter it but add nothing
    const TBytes old = SoundFileBytes(4, true);
    WriteFileBytes("sound.opt", old);
    ASSERT_EQ(chown("sound.opt", kNobody, kNobody), 0);
    ASSERT_EQ(chmod("sound.opt", 0444), 0);
    int result = 0;
    const std::string said = CapturedStderr([&] {
        result = RunAsNobody([] {
            ResetSoundSettings();
            for (int press = 0; press < 3; ++press) {
                soundSettings.volume = press;
                SaveSoundSettings();
            }
            return soundSettings.Save().error;
        });
    });
    if (result < 0) GTEST_SKIP() << "cannot run a process as uid 65534 here";
    EXPECT_EQ(result, EACCES);
    EXPECT_EQ(ReadFileBytes("sound.opt"), old);
    EXPECT_EQ(said, DescribeWriteFailure("sound.opt", EACCES) + "\n");
    struct stat status {};
    ASSERT_EQ(stat("sound.opt", &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0444u);

    // The user's own folder and a file it may write: replaced, with its mode kept.
    ASSERT_EQ(chown(".", kNobody, kNobody), 0);
    ASSERT_EQ(chmod("sound.opt", 0640), 0);
    result = RunAsNobody([] {
        ResetSoundSettings();
        soundSettings.volume = 6;
        return soundSettings.Save().error;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFileBytes("sound.opt"), SoundFileBytes(6, false));
    ASSERT_EQ(stat("sound.opt", &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(status.st_uid, kNobody);
    EXPECT_EQ(chown(".", 0, 0), 0);
    EXPECT_EQ(chmod(".", 0700), 0);
}

}  // namespace
