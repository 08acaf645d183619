// The whole game on what only Linux can put at a file's name or hold it with: links, a
// private mode, pipes, sockets and devices, another copy of the game stopped while it holds
// the table's lock, and files and folders of another owner (saves as an ordinary user).
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/damaged_files_scenario.h"
#include "tests/posix_support.h"
#include "tests/test_support.h"

namespace {

// `scores` in "highscores.dat", read at start-up, and another copy of the game stopped while
// it holds that file's lock (killed by the test, or by its watchdog).
void StartWhileAStoppedGameHoldsTheTable(const TBytes& scores, pid_t& holder) {
    WriteFileBytes("highscores.dat", scores);
    ResetAsStartUp();
    holder = StartAStoppedGameHoldingTheLock("highscores.dat");
    ASSERT_GT(holder, 0);
}

// The game's own saves (Save on the options screen, a new high score) on files a player set
// up: a private file stays private, and a link stays a link with its target rewritten.
TEST_F(DamagedFiles, SavesKeepAPrivateFileAndALinkAsThePlayerSetThemUp) {
    for (const bool asLinks : {false, true}) {
        SCOPED_TRACE(asLinks ? "links into a settings folder" : "private files");
        const std::string optionsPath = asLinks ? "settings/game.opt" : "game.opt";
        const std::string scoresPath = asLinks ? "settings/highscores.dat" : "highscores.dat";
        if (asLinks) {
            std::filesystem::create_directory("settings");
            std::filesystem::create_symlink(optionsPath, "game.opt");
            std::filesystem::create_symlink(scoresPath, "highscores.dat");
        }
        WriteFileBytes(optionsPath, OptionsFileBytes({0, 65, 160, 38, 40, 37, 39}));
        WriteFileBytes(scoresPath, HighScoreFileBytes({{50, "A"}, {40, "B"}, {30, "C"}, {20, "D"}, {10, "E"}}));
        chmod(optionsPath.c_str(), 0600);
        chmod(scoresPath.c_str(), 0600);
        ResetAsStartUp();

        // Defaults, then Save: from row 1 up to Defaults, Enter, up to Save, Enter.
        std::string notice;
        VisitOptionsScreen({[] {}, [] { Tap(VK_UP); }, [] { Tap(VK_UP); }, [] { Tap(VK_RETURN); }, [] {},
                            [] { Tap(VK_UP); }, [] { Tap(VK_RETURN); }, [] {},
                            [&] {
                                notice = OptionsNoticeShown();
                                Tap(VK_ESCAPE);
                            }});
        EXPECT_EQ(notice, "Options Saved");
        StartGame();
        ASSERT_EQ(game.state, STATE_PLAYING);
        EndTheGameAsZoeWith(45);

        EXPECT_EQ(ReadFileBytes(optionsPath), OptionsFileBytes({0, 162, 160, 38, 40, 37, 39}));
        EXPECT_EQ(THighScoreTable::Load(scoresPath).names[1], "ZOE");
        for (const std::string& path : {optionsPath, scoresPath}) {
            struct stat status {};
            ASSERT_EQ(stat(path.c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 0777, 0600u) << path;
        }
        if (asLinks) {
            EXPECT_TRUE(std::filesystem::is_symlink("game.opt"));
            EXPECT_TRUE(std::filesystem::is_symlink("highscores.dat"));
        }
        EXPECT_EQ(FolderContents().size(), asLinks ? 3u : 2u) << "no temporary file is left";
        for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove_all(entry.path());
    }
}

// A pipe, a socket or a device node where the game keeps a file, or a link to one: the game
// starts with the defaults without waiting on it, and its saves leave it exactly as it was,
// each saying so in one line on stderr, the options screen with "Options not saved".
TEST_F(DamagedFiles, SavesLeaveAPipeASocketOrADeviceAtTheNameAsItWas) {
    for (const TSpecialFile kind : {TSpecialFile::Pipe, TSpecialFile::Socket, TSpecialFile::Device}) {
        for (const bool throughALink : {false, true}) {
            SCOPED_TRACE(std::string(SpecialFileName(kind)) + (throughALink ? " behind a link" : ""));
            std::string before;
            for (const std::string name : {"game.opt", "highscores.dat"}) {
                const std::string thing = throughALink ? "special-" + name : name;
                ASSERT_TRUE(MakeSpecialFile(kind, thing, 0444)) << std::strerror(errno);
                if (throughALink) std::filesystem::create_symlink(thing, name);
                before += WhatStandsAt(name) + " / " + WhatStandsAt(thing) + "\n";
            }
            alarm(60);  // a load that blocks fails the test instead of hanging it
            ResetAsStartUp();
            alarm(0);
            EXPECT_EQ(GlobalSettings(), (TSettings{0, 162, 160, 38, 40, 37, 39}));

            std::string notice;
            const std::string printed = CapturedStderr([&] {
                // Options: up from Screen to Save, Enter; the Save runs in the next frame.
                VisitOptionsScreen({[] {}, [] { Tap(VK_UP); }, [] { Tap(VK_UP); }, [] { Tap(VK_UP); },
                                    [] { Tap(VK_RETURN); }, [] {},
                                    [&] {
                                        notice = OptionsNoticeShown();
                                        Tap(VK_ESCAPE);
                                    }});
                StartGame();
                ASSERT_EQ(game.state, STATE_PLAYING);
                EndTheGameAsZoeWith(1000);
            });

            EXPECT_EQ(notice, "Options not saved");
            EXPECT_EQ(printed,
                      "Vorrakai: cannot write game.opt: not a regular file\n"
                      "Vorrakai: cannot write highscores.dat: not a regular file\n");
            EXPECT_EQ(highScores.names[0], "ZOE") << "the entry is shown all the same";
            std::string after;
            for (const std::string name : {"game.opt", "highscores.dat"}) {
                after += WhatStandsAt(name) + " / " + WhatStandsAt(throughALink ? "special-" + name : name) + "\n";
            }
            EXPECT_EQ(after, before);
            EXPECT_EQ(FolderContents().size(), throughALink ? 4u : 2u) << "no temporary file is left";
            for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove(entry.path());
        }
    }
}

// Another copy of the game holds the table's lock and was stopped there. This game's high
// score does not freeze it: the title comes as ever with the entry shown, stderr says the
// entry is kept, and leaving the game writes it once the other copy has let go.
TEST_F(DamagedFiles, AHighScoreWhileAStoppedGameHoldsTheTableIsShownAndWrittenOnLeaving) {
    const TBytes oldScores = HighScoreFileBytes({{50, "A"}, {40, "B"}, {30, "C"}, {20, "D"}, {10, "E"}});
    pid_t holder = 0;
    ASSERT_NO_FATAL_FAILURE(StartWhileAStoppedGameHoldsTheTable(oldScores, holder));
    StartGame();
    ASSERT_EQ(game.state, STATE_PLAYING);
    std::string printed;
    {
        const TWatchdog watchdog(holder, 3000);  // a save that waits fails the test, not hangs it
        printed = CapturedStderr([] {
            EndTheGameAsZoeWith(45);
            Frames(10);  // the save is tried again in the next few frames, then given up
        });
    }
    EXPECT_EQ(game.state, STATE_TITLE);
    EXPECT_EQ(printed,
              "Vorrakai: cannot write highscores.dat: another process holds it locked; the entry is kept and saved "
              "later\n");
    EXPECT_EQ(highScores.scores, (TScores{50, 45, 40, 30, 20}));
    EXPECT_EQ(highScores.names[1], "ZOE");
    EXPECT_EQ(ReadFileBytes("highscores.dat"), oldScores);

    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    FlushPendingHighScores();  // as the program does when the player leaves
    EXPECT_EQ(THighScoreTable::Load(highScoreFile).names[1], "ZOE");
    EXPECT_EQ(FolderContents(), (std::vector<std::string>{"highscores.dat"}));
}

// The other copy lets go of the table a couple of frames after the game ended: play was
// never held up, and one of the next frames writes the entry, with nothing said.
TEST_F(DamagedFiles, AHighScoreWhoseTableIsLetGoWithinAFewFramesIsWrittenThen) {
    const TBytes oldScores = HighScoreFileBytes({{50, "A"}, {40, "B"}, {30, "C"}, {20, "D"}, {10, "E"}});
    pid_t holder = 0;
    ASSERT_NO_FATAL_FAILURE(StartWhileAStoppedGameHoldsTheTable(oldScores, holder));
    StartGame();
    ASSERT_EQ(game.state, STATE_PLAYING);
    std::string printed;
    {
        const TWatchdog watchdog(holder, 3000);
        printed = CapturedStderr([holder, &oldScores] {
            EndTheGameAsZoeWith(45);
            EXPECT_EQ(ReadFileBytes("highscores.dat"), oldScores) << "written through the other copy's lock";
            kill(holder, SIGKILL);
            waitpid(holder, nullptr, 0);
            Frames(3);
        });
    }
    EXPECT_EQ(printed, "");
    EXPECT_EQ(THighScoreTable::Load(highScoreFile).names[1], "ZOE");
    EXPECT_TRUE(highScores.unsaved.empty());
}

// As an ordinary user (root may write anything): a "game.opt" without write permission is
// not replaced, and a folder that takes no new file still gets both files stored in place.
TEST_F(DamagedFiles, ReadOnlyFilesAndAFolderWithoutWritePermissionAsAnOrdinaryUser) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to switch to an ordinary user (uid 65534) for the test";
    constexpr uid_t kNobody = 65534;
    const TBytes oldOptions = OptionsFileBytes({0, 65, 160, 38, 40, 37, 39});
    const TBytes oldScores = HighScoreFileBytes({{50, "A"}, {40, "B"}, {30, "C"}, {20, "D"}, {10, "E"}});
    const struct {
        const char* what;
        mode_t folderMode;
        mode_t fileMode;
        bool stored;
    } cases[] = {
        {"read-only files in a writable folder", 0777, 0444, false},
        {"writable files in a folder that takes no new file", 0555, 0644, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes("game.opt", oldOptions);
        WriteFileBytes("highscores.dat", oldScores);
        for (const char* name : {"game.opt", "highscores.dat"}) {
            ASSERT_EQ(chown(name, kNobody, kNobody), 0);
            ASSERT_EQ(chmod(name, c.fileMode), 0);
        }
        ASSERT_EQ(chmod(".", c.folderMode), 0);
        ResetAsStartUp();

        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
                setresuid(kNobody, kNobody, kNobody) != 0) {
                _exit(100);
            }
            options.SetDefaults();
            const TWriteResult optionsSaved = options.Save();
            const TWriteResult scoresSaved = highScores.InsertAndSave(45, "ZOE", highScoreFile);
            _exit((optionsSaved ? 1 : 0) | (scoresSaved ? 2 : 0) |
                  (optionsSaved.error == EACCES && scoresSaved.error == EACCES ? 4 : 0));
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        chmod(".", 0700);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "cannot run a process as uid 65534 here";

        if (c.stored) {
            EXPECT_EQ(WEXITSTATUS(status), 3) << "both saved";
            EXPECT_EQ(ReadFileBytes("game.opt"), OptionsFileBytes({0, 162, 160, 38, 40, 37, 39}));
            EXPECT_EQ(THighScoreTable::Load(highScoreFile).names[1], "ZOE");
        } else {
            EXPECT_EQ(WEXITSTATUS(status), 4) << "both refused for want of permission";
            EXPECT_EQ(ReadFileBytes("game.opt"), oldOptions);
            EXPECT_EQ(ReadFileBytes("highscores.dat"), oldScores);
        }
        EXPECT_EQ(FolderContents(), (std::vector<std::string>{"game.opt", "highscores.dat"}));
    }
}

// A named pipe where a file should be opens on Linux, unlike a missing file, and a read of it
// blocks start-up until someone writes to it. It must count as a file that cannot be opened.
TEST_F(DamagedFiles, APipeAtAFilesNameReadsAsAMissingFileAndTheShipAnswersTheDefaultKeys) {
    for (const char* name : {"game.opt", "highscores.dat"}) ASSERT_EQ(mkfifo(name, 0644), 0);
    alarm(60);  // a read that blocks fails the test instead of hanging it
    ResetAsStartUp();
    alarm(0);
    ExpectTheDefaultsInForceAndTheShipAnsweringThem();
}

}  // namespace
