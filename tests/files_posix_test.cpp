// The file layer on what only Linux has: modes and the umask, owners, symbolic links, pipes,
// sockets and devices at a file's name, saves as an ordinary user, a save killed with
// SIGKILL at any moment, a small disk of the test's own filled up, and the flock a lock is.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/files_fixture.h"
#include "tests/posix_support.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

TEST_F(FilesTest, FailedRenameOverAFolderLeavesItAndNoTemporary) {
    // Root can write anywhere, but nobody can rename a file over a folder. (The Windows file
    // layer refuses a folder at the name before it writes anything:
    // tests/windows/files_windows_test.cpp.)
    fs::create_directory(PathOf("game.opt"));
    Put("game.opt/inside", "kept");
    TFileWriter writer;
    ASSERT_TRUE(writer.Open(PathOf("game.opt")));
    writer.WriteInt(1);
    const TWriteResult closed = writer.Close();
    EXPECT_FALSE(closed);
    EXPECT_EQ(closed.error, EISDIR);
    EXPECT_TRUE(fs::is_directory(PathOf("game.opt")));
    EXPECT_EQ(Contents("game.opt/inside"), "kept");
    EXPECT_EQ(Entries(), std::vector<std::string>{"game.opt"});
}

// A new file is readable by everyone under the usual umask.
TEST_F(FilesTest, ANewFileIsWrittenWithAReadableMode) {
    const mode_t savedMask = umask(022);
    EXPECT_EQ(WriteAll(PathOf("game.opt"), "new", TWriteMode::Replace), "written");
    umask(savedMask);
    EXPECT_EQ(ModeOf(PathOf("game.opt")), 0644u);
}

TEST_F(FilesTest, AReplacedFileKeepsItsPermissionsAndANewOneGetsWhatTheUmaskAllows) {
    const struct {
        const char* what;
        mode_t umaskBits;
        mode_t oldMode;  // 0: no old file
        mode_t expected;
    } cases[] = {
        {"private file stays private", 022, 0600, 0600},
        {"group-readable file stays so", 077, 0640, 0640},
        {"world-writable file stays so", 022, 0666, 0666},
        {"new file, umask 022", 022, 0, 0644},
        {"new file, umask 027", 027, 0, 0640},
        {"new file, umask 077", 077, 0, 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(PathOf("game.opt"));
        if (c.oldMode != 0) {
            Put("game.opt", "old");
            ASSERT_EQ(chmod(PathOf("game.opt").c_str(), c.oldMode), 0);
        }
        const mode_t savedMask = umask(c.umaskBits);
        EXPECT_EQ(WriteAll(PathOf("game.opt"), "new", TWriteMode::Replace), "written");
        umask(savedMask);
        EXPECT_EQ(ModeOf(PathOf("game.opt")), c.expected);
        EXPECT_EQ(Contents("game.opt"), "new");
        EXPECT_EQ(Entries(), std::vector<std::string>{"game.opt"});
    }
}

TEST_F(FilesTest, AReplacedFileKeepsItsOwnerAndGroupWhereTheProcessMay) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
    Put("highscores.dat", "old");
    ASSERT_EQ(chown(PathOf("highscores.dat").c_str(), 65534, 65534), 0);
    EXPECT_EQ(WriteAll(PathOf("highscores.dat"), "new", TWriteMode::Replace), "written");
    struct stat status {};
    ASSERT_EQ(stat(PathOf("highscores.dat").c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
}

TEST_F(FilesTest, ASaveWritesThroughALinkToTheFileItNames) {
    fs::create_directory(PathOf("elsewhere"));
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // name, what it points at
        std::string target;                                      // the file that must get the new contents
    } cases[] = {
        {"link to a file beside it", {{"game.opt", "real.opt"}}, "real.opt"},
        {"link into another folder", {{"game.opt", "elsewhere/real.opt"}}, "elsewhere/real.opt"},
        {"absolute link", {{"game.opt", PathOf("elsewhere/real.opt")}}, "elsewhere/real.opt"},
        {"chain of links",
         {{"game.opt", "middle"}, {"middle", "elsewhere/last"}, {"elsewhere/last", "real.opt"}},
         "elsewhere/real.opt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [name, pointsAt] : c.links) fs::create_symlink(pointsAt, PathOf(name));
        Put(c.target, "old");
        ASSERT_EQ(chmod(PathOf(c.target).c_str(), 0600), 0);

        EXPECT_EQ(WriteAll(PathOf("game.opt"), "new", TWriteMode::Replace), "written");

        for (const auto& [name, pointsAt] : c.links) {
            EXPECT_TRUE(fs::is_symlink(PathOf(name))) << name << " is no longer a link";
            EXPECT_EQ(fs::read_symlink(PathOf(name)).string(), pointsAt);
        }
        EXPECT_EQ(Contents(c.target), "new");
        EXPECT_EQ(ModeOf(PathOf(c.target)), 0600u);
        // The temporary file was made beside the target, and is gone.
        for (const char* where : {".", "elsewhere"}) {
            for (const auto& entry : fs::directory_iterator(folder_ / where)) {
                EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
            }
        }
        for (const auto& [name, pointsAt] : c.links) fs::remove(PathOf(name));
        fs::remove(PathOf(c.target));
    }
}

// An ordinary open for writing through a dangling link creates the file the link names;
// so does a save. A loop of links is an error, and changes nothing.
TEST_F(FilesTest, ADanglingLinkGetsItsFileAndALoopOfLinksFails) {
    fs::create_symlink("real.opt", PathOf("game.opt"));
    EXPECT_EQ(WriteAll(PathOf("game.opt"), "new", TWriteMode::Replace), "written");
    EXPECT_TRUE(fs::is_symlink(PathOf("game.opt")));
    EXPECT_EQ(Contents("real.opt"), "new");

    fs::create_symlink("loop-b", PathOf("loop-a"));
    fs::create_symlink("loop-a", PathOf("loop-b"));
    int error = 0;
    WriteAll(PathOf("loop-a"), "new", TWriteMode::Replace, &error);
    EXPECT_EQ(error, ELOOP);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"game.opt", "loop-a", "loop-b", "real.opt"}));
}

// A pipe, a socket or a device node at the name, or a link to one, is no file of the
// game's: a save leaves it exactly as it was (root's, read-only) and says why, and a read
// takes it for a missing file without waiting on it.
TEST_F(FilesTest, APipeASocketOrADeviceAtTheNameIsLeftAsItWasAndTheSaveSaysWhy) {
    for (const TSpecialFile kind : {TSpecialFile::Pipe, TSpecialFile::Socket, TSpecialFile::Device}) {
        for (const bool throughALink : {false, true}) {
            SCOPED_TRACE(std::string(SpecialFileName(kind)) + (throughALink ? " behind a link" : ""));
            const std::string thing = PathOf("thing");
            ASSERT_TRUE(MakeSpecialFile(kind, thing, 0444)) << std::strerror(errno);
            const std::string name = throughALink ? PathOf("game.opt") : thing;
            if (throughALink) fs::create_symlink("thing", name);
            const std::string before = WhatStandsAt(name) + " / " + WhatStandsAt(thing);

            int error = 0;
            EXPECT_NE(WriteAll(name, "new", TWriteMode::Replace, &error), "written");
            EXPECT_EQ(error, kErrorNotARegularFile);
            EXPECT_EQ(DescribeWriteFailure(name, error), "Vorrakai: cannot write " + name + ": not a regular file");
            EXPECT_EQ(WhatStandsAt(name) + " / " + WhatStandsAt(thing), before);
            EXPECT_EQ(Entries(), throughALink ? (std::vector<std::string>{"game.opt", "thing"})
                                              : std::vector<std::string>{"thing"});

            TFileReader reader;
            EXPECT_FALSE(reader.Open(name));
            for (const auto& entry : fs::directory_iterator(folder_)) fs::remove(entry.path());
        }
    }
}

TEST_F(FilesTest, ANewFileOnlyWriteLeavesALinkAtItsNameAlone) {
    Put("target.png", "a link's target");
    fs::create_symlink("target.png", PathOf("link.png"));
    fs::create_symlink("missing.png", PathOf("dangling.png"));
    const std::vector<std::string> before = Entries();
    for (const char* name : {"link.png", "dangling.png"}) {
        SCOPED_TRACE(name);
        int error = 0;
        WriteAll(PathOf(name), "new", TWriteMode::CreateOnly, &error);
        EXPECT_EQ(error, EEXIST);
    }
    EXPECT_EQ(Entries(), before);
    EXPECT_EQ(Contents("target.png"), "a link's target");

    EXPECT_EQ(WriteAll(PathOf("free.png"), "new", TWriteMode::CreateOnly), "written");
    EXPECT_EQ(Contents("free.png"), "new");
}

// ---------------------------------------------------------------------------------------
// As an ordinary user: root passes every permission check, so these run the save in a
// child process that has given up root.

class FilesAsUserTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        if (geteuid() != 0) GTEST_SKIP() << "needs root to switch to an ordinary user (uid 65534) for the test";
        // The ordinary user may enter the test folder; what it may write is set per test.
        ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
    }
    void TearDown() override {
        chmod(folder_.c_str(), 0700);
        FilesTest::TearDown();
    }

    std::string PutOwnedByNobody(const std::string& name, const std::string& bytes, mode_t mode) const {
        const std::string path = Put(name, bytes);
        EXPECT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
        EXPECT_EQ(chmod(path.c_str(), mode), 0);
        return path;
    }

    static int SaveAs(const std::string& path, const std::string& bytes) {
        return RunAsNobody([&] {
            TFileWriter writer;
            writer.Open(path);
            writer.WriteBytes(bytes.data(), bytes.size());
            return writer.Close().error;
        });
    }
};

TEST_F(FilesAsUserTest, AReadOnlyFileIsNotReplaced) {
    ASSERT_EQ(chown(folder_.c_str(), kNobody, kNobody), 0);  // the folder would take a new file
    const std::string path = PutOwnedByNobody("game.opt", "old", 0444);
    const int error = SaveAs(path, "new");
    if (error < 0) GTEST_SKIP() << "cannot run a process as uid 65534 here";
    EXPECT_EQ(error, EACCES);
    EXPECT_EQ(Contents("game.opt"), "old");
    EXPECT_EQ(ModeOf(path), 0444u);
    EXPECT_EQ(Entries(), std::vector<std::string>{"game.opt"});
}

TEST_F(FilesAsUserTest, AFolderThatTakesNoNewFileGetsAWritableFileWrittenInPlace) {
    // The folder belongs to root (0755): no new file for the user, but its own file takes writes.
    const std::string path = PutOwnedByNobody("highscores.dat", "a longer old table", 0640);
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    const int error = SaveAs(path, "new table");
    if (error < 0) GTEST_SKIP() << "cannot run a process as uid 65534 here";
    EXPECT_EQ(error, 0) << std::strerror(error);
    EXPECT_EQ(Contents("highscores.dat"), "new table");
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "written in place";
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(), std::vector<std::string>{"highscores.dat"});

    // Without a file there is nothing to write in place: the save fails and says why.
    EXPECT_EQ(SaveAs(PathOf("game.opt"), "new"), EACCES);
    EXPECT_EQ(Entries(), std::vector<std::string>{"highscores.dat"});
}

// A disk that fails half way through an in-place save (a write, the cut to the new length,
// the sync): the file is put back as it was, never left half new, and the save says why.
TEST_F(FilesAsUserTest, AnInPlaceSaveThatFailsHalfWayPutsTheOldFileBack) {
    const struct {
        const char* what;
        TInPlaceStep step;
    } cases[] = {
        {"a write fails", TInPlaceStep::Write},
        {"the cut to the new length fails", TInPlaceStep::Truncate},
        {"the sync fails", TInPlaceStep::Sync},
    };
    const std::string old = "the old table, longer than the new one";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder belongs to root: the user's save can only write its file in place.
        const std::string path = PutOwnedByNobody("highscores.dat", old, 0644);
        FailInPlaceStepForTesting(c.step, EIO);
        const int error = SaveAs(path, "a new table");
        FailInPlaceStepForTesting(c.step, 0);
        if (error < 0) GTEST_SKIP() << "cannot run a process as uid 65534 here";
        EXPECT_EQ(error, EIO);
        EXPECT_EQ(Contents("highscores.dat"), old);
        EXPECT_EQ(Entries(), std::vector<std::string>{"highscores.dat"});
    }
}

// A save killed at any moment leaves the old or the new file whole, never a damaged or
// missing one, and at most one temporary file, which the next save removes. The kills
// land at random moments; the rounds go on (within a bound) until enough of them have
// landed while a temporary file stood, the case this is about.
TEST_F(FilesTest, ASaveKilledAtAnyMomentLeavesOneWholeFileAndAtMostOneLeftover) {
    const std::string small(28, 'S');
    const std::string large(40000, 'L');
    Put("game.opt", small);
    std::mt19937 random(20261216);
    constexpr int kFewestRounds = 200;
    constexpr int kMostRounds = 5000;
    constexpr int kWantedWhileATemporaryStood = 20;
    int killedWhileATemporaryStood = 0;
    int round = 0;
    for (; round < kMostRounds && (round < kFewestRounds || killedWhileATemporaryStood < kWantedWhileATemporaryStood);
         ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int save = 0;; ++save) {
                TFileWriter writer;
                writer.Open(PathOf("game.opt"));
                const std::string& bytes = save % 2 == 0 ? large : small;
                writer.WriteBytes(bytes.data(), bytes.size());
                writer.Close();
            }
        }
        usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(random));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);

        const std::string now = Contents("game.opt");
        ASSERT_TRUE(now == small || now == large) << "round " << round << ": " << now.size() << " bytes";
        const std::vector<std::string> entries = Entries();
        ASSERT_LE(entries.size(), 2u) << "round " << round;
        if (entries.size() == 2) {
            ++killedWhileATemporaryStood;
            // The next save removes what the kill left.
            ASSERT_EQ(WriteAll(PathOf("game.opt"), small, TWriteMode::Replace), "written") << "round " << round;
            ASSERT_EQ(Entries(), std::vector<std::string>{"game.opt"}) << "round " << round;
            ASSERT_EQ(Contents("game.opt"), small);
        }
    }
    EXPECT_GE(killedWhileATemporaryStood, kWantedWhileATemporaryStood)
        << "in " << round << " rounds, only " << killedWhileATemporaryStood
        << " kills landed while a temporary file stood";
    RecordProperty("killedWhileATemporaryStood", killedWhileATemporaryStood);
    RecordProperty("rounds", round);
}

// ---------------------------------------------------------------------------------------
// A full disk

// A small file system of the test's own (root may mount one), filled to the last page and
// the last inode: a save can then only write the file in place.
class FullDiskTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        disk_ = PathOf("disk");
        fs::create_directory(disk_);
        if (mount("tmpfs", disk_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,nr_inodes=32,mode=0700") != 0) {
            GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
        }
        mounted_ = true;
    }
    void TearDown() override {
        if (mounted_) umount2(disk_.c_str(), MNT_DETACH);
        FilesTest::TearDown();
    }

    std::string OnDisk(const std::string& name) const { return disk_ + "/" + name; }

    // Takes every free page, then every free inode.
    void FillUp() const {
        const int filler = open(OnDisk("filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(filler, 0);
        const std::string page(4096, 'F');
        for (std::size_t chunk = page.size(); chunk > 0; chunk /= 2) {
            while (write(filler, page.data(), chunk) == static_cast<ssize_t>(chunk)) {
            }
        }
        close(filler);
        for (int inode = 0;; ++inode) {
            const int empty =
                open(OnDisk("inode-" + std::to_string(inode)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            if (empty < 0) break;
            close(empty);
        }
    }

    std::string disk_;
    bool mounted_ = false;
};

TEST_F(FullDiskTest, WithNoFreePageOrInodeASaveLeavesTheOldFileOrTheNewNeverAMixture) {
    const struct {
        const char* what;
        std::size_t oldSize, newSize;
        bool fits;
    } cases[] = {
        {"a shorter table", 300, 100, true},
        {"a longer table within the file's last page", 100, 3000, true},
        {"a table that grows past the last free page", 100, 5000, false},
        {"a table that grows by pages", 4000, 12000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string old(c.oldSize, 'o');
        const std::string fresh(c.newSize, 'n');
        std::ofstream(OnDisk("highscores.dat"), std::ios::binary) << old;
        FillUp();
        struct stat before {};
        ASSERT_EQ(stat(OnDisk("highscores.dat").c_str(), &before), 0);

        int error = 0;
        const std::string result = WriteAll(OnDisk("highscores.dat"), fresh, TWriteMode::Replace, &error);
        std::ifstream in(OnDisk("highscores.dat"), std::ios::binary);
        const std::string now(std::istreambuf_iterator<char>(in), {});
        struct stat after {};
        ASSERT_EQ(stat(OnDisk("highscores.dat").c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "no inode was free, so the file was written in place";
        if (c.fits) {
            EXPECT_EQ(result, "written");
            EXPECT_TRUE(now == fresh) << now.size() << " bytes";
        } else {
            EXPECT_EQ(error, ENOSPC) << result;
            EXPECT_TRUE(now == old) << now.size() << " bytes, " << std::count(now.begin(), now.end(), 'n')
                                    << " of them new";
        }
        for (const auto& entry : fs::directory_iterator(disk_)) {
            EXPECT_NE(entry.path().filename().string().front(), '.') << "a temporary file was left: " << entry.path();
            fs::remove(entry.path());
        }
    }
}

// ---------------------------------------------------------------------------------------
// Locking

TEST_F(FilesTest, ALockIsHeldUntilReleasedAndFollowsAReplacedFile) {
    Put("highscores.dat", "old");
    TFileLock lock;
    ASSERT_TRUE(lock.Lock(PathOf("highscores.dat")));
    const auto lockedElsewhere = [&] {
        const int descriptor = open(PathOf("highscores.dat").c_str(), O_RDONLY);
        const bool locked = flock(descriptor, LOCK_EX | LOCK_NB) != 0;
        close(descriptor);
        return locked;
    };
    EXPECT_TRUE(lockedElsewhere());
    lock.Unlock();
    EXPECT_FALSE(lockedElsewhere());

    TFileLock missing;
    EXPECT_FALSE(missing.Lock(PathOf("nothing-here")));
    EXPECT_EQ(errno, ENOENT);
}

}  // namespace
