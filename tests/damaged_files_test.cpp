// The whole game on what a player's disk may really hold: "game.opt" and "highscores.dat"
// empty, short, long, random, with key codes and scores no keyboard or game makes and a
// name of a megabyte, and a folder that takes no writes at all. Each time the game starts,
// goes through the title, the options screen, play, a screenshot, the in-game menu and a
// finished game, and shows what the file rules say was read.
#include <algorithm>
#include <climits>
#include <functional>
#include <random>
#include <ostream>
#include <string>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/canvas.h"
#include "platform/keyboard.h"
#include "playfield/play_field.h"
#include "playfield/ship.h"
#include "records/high_scores.h"
#include "records/options.h"
#include "records/options_screen.h"
#include "shell/flow.h"
#include "shell/frame.h"
#include "shell/ship_lost_screen.h"
#include "state/game_values.h"
#include "tests/scenario.h"
#include "tests/posix_support.h"
#include "tests/test_support.h"

namespace {

using TScores = std::array<std::int32_t, kHighScorePlaces>;
using TNames = std::array<std::string, kHighScorePlaces>;

TBytes RandomBytes(unsigned seed, std::size_t count) {
    std::mt19937 generator(seed);
    TBytes bytes(count);
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(generator());
    return bytes;
}

const std::string kMegabyteName(1 << 20, 'M');

struct TDamagedCase {
    const char* what;
    TBytes options;
    TBytes scores;
    // The table as the rules read it, when the case says what that is.
    TScores expectedScores;
    TNames expectedNames;
    bool checkTable;
    bool fireNameShown;  // whether the options screen shows a name for the Fire binding
};

std::vector<TDamagedCase> DamagedCases() {
    const TBytes randomOptions = RandomBytes(7, 28);
    const TBytes randomScores = RandomBytes(11, 4000);
    // clang-format off
    return {
        {"empty files", {}, {}, {0, 0, 0, 0, 0}, {"", "", "", "", ""}, true, false},
        {"short files", {1, 0, 0, 0, 32, 0}, Concatenated({ScoreRecord(777, "AB"), {0x10, 0x27}}),
         {777, 10000, 0, 0, 0}, {"AB", "", "", "", ""}, true, true},
        {"long files", Concatenated({OptionsFileBytes({0, 65, 160, 38, 40, 37, 39}), RandomBytes(3, 100)}),
         Concatenated({HighScoreFileBytes({{5, "A"}, {4, "B"}, {3, "C"}, {2, "D"}, {1, "E"}}), RandomBytes(5, 300)}),
         {5, 4, 3, 2, 1}, {"A", "B", "C", "D", "E"}, true, true},
        {"negative and huge values", OptionsFileBytes({-1, INT_MAX, INT_MIN, 238, 255, 256, -162}),
         HighScoreFileBytes({{INT_MAX, "MAX"}, {INT_MIN, "MIN"}, {-1, "\xff\xfe"}, {0, ""}, {1000000000, "BILLION"}}),
         {INT_MAX, INT_MIN, -1, 0, 1000000000}, {"MAX", "MIN", "\xff\xfe", "", "BILLION"}, true, false},
        {"a name of a megabyte", OptionsFileBytes({0, 162, 160, 38, 40, 37, 39}),
         HighScoreFileBytes({{900, kMegabyteName}, {800, "AFTER"}, {700, "C"}, {600, "D"}, {500, "E"}}),
         {900, 800, 700, 600, 500}, {kMegabyteName, "AFTER", "C", "D", "E"}, true, true},
        {"random bytes", randomOptions, randomScores, {}, {}, false,
         !KeyName(SettingsReadFrom(randomOptions)[1]).empty()},
    };
    // clang-format on
}

class DamagedFiles : public GameScenario {
protected:
    // `scores` in "highscores.dat", another copy of the game stopped while it holds that
    // file's lock (killed by the test, or by its watchdog), and this game in play.
    static void PlayWhileAStoppedGameHoldsTheTable(const TBytes& scores, pid_t& holder) {
        WriteFileBytes("highscores.dat", scores);
        ResetAsStartUp();
        holder = StartAStoppedGameHoldingTheLock("highscores.dat");
        ASSERT_GT(holder, 0);
        StartGame();
        ASSERT_EQ(game.state, STATE_PLAYING);
    }

    // The last ship lost with a score that enters the table, and "ZOE" typed as the name.
    static void EndTheGameAsZoeWith(int points) {
        game.score = points;
        game.shipsLeft = 1;
        playField.shipList.First()->Destroy();
        Frames(kGameOverGuardFrames);  // the game-over screen takes presses from then on
        ASSERT_EQ(game.state, STATE_SHIP_LOST);
        for (const char* letter : {"Z", "O", "E"}) {
            Type(letter);
            Frames(1);
        }
        Tap(VK_RETURN);
        Frames(1);
    }

    // The keys the options screen gets: one step runs at the end of each of its frames, and
    // the last one leaves. Should the screen not leave, Escape is pressed again and again,
    // so that the test fails instead of hanging.
    static void VisitOptionsScreen(std::vector<std::function<void()>> script) {
        game.menuChoice = 2;
        Tap(VK_RETURN);
        Frames(1);  // the title's frame, which opens the screen
        std::size_t frame = 0;
        SetPresentHook([&] {
            if (frame < script.size()) script[frame]();
            if (frame > script.size() + 100) Tap(VK_ESCAPE);
            ++frame;
        });
        while (OptionsScreenIsOpen() && frame < script.size() + 200) Frames(1);
        SetPresentHook(nullptr);
        // The last step's keys act in the frame after it, the screen's last.
        EXPECT_EQ(frame, script.size() + 1) << "the options screen did not leave when asked";
    }

    // A lost ship is continued; returns once a ship is in play.
    static void BackToPlay() {
        for (int frame = 0; frame < 10 && game.state != STATE_PLAYING; ++frame) {
            if (game.state == STATE_SHIP_LOST && game.shipsLeft > 0) Tap(VK_SPACE);
            Frames(1);
        }
        ASSERT_EQ(game.state, STATE_PLAYING);
    }

    // Play as a player does, with the bound keys and the usual ones, for `count` frames.
    // Ships are plenty, so a collision only means a Space to go on.
    static void Play(int count) {
        for (int frame = 0; frame < count; ++frame) {
            if (frame % 12 == 0) {
                Tap(keys[TControl::Fire]);
                Tap(VK_LCONTROL);
            }
            if (frame == count / 3) {
                Hold(keys[TControl::RotateLeft]);
                Hold(VK_RIGHT);
            }
            if (frame == 2 * count / 3) {
                Release(keys[TControl::RotateLeft]);
                Release(VK_RIGHT);
            }
            if (game.state == STATE_SHIP_LOST && game.shipsLeft > 0) Tap(VK_SPACE);
            Frames(1);
        }
    }

    // Title, options screen (left without Save), play, F2, the in-game menu's Cancel, a lost
    // last ship, Enter on the game-over screen, and the title again.
    void PlayThrough() {
        Frames(20);

        VisitOptionsScreen({[] {}, [] { Tap(VK_DOWN); }, [] { Tap(VK_ESCAPE); }});
        EXPECT_EQ(game.state, STATE_TITLE);

        StartGame();
        ASSERT_EQ(game.state, STATE_PLAYING);
        game.shipsLeft = 50;
        Play(150);
        BackToPlay();
        Tap(VK_F2);
        Frames(1);
        EXPECT_EQ(FilesNamedLikeScreenshots(), 1);

        Tap(VK_ESCAPE);
        Frames(1);
        ASSERT_EQ(game.state, STATE_GAME_MENU);
        for (const int key : {VK_DOWN, VK_DOWN, VK_RETURN}) {  // Options, Exit Game, Cancel
            Tap(key);
            Frames(1);
        }
        ASSERT_EQ(game.state, STATE_PLAYING);
        Play(60);
        BackToPlay();

        // The last ship is lost (as an asteroid would take it) and the game is over.
        game.shipsLeft = 1;
        playField.shipList.First()->Destroy();
        Frames(30);
        ASSERT_EQ(game.state, STATE_SHIP_LOST);
        ASSERT_EQ(game.shipsLeft, 0);
        Tap(VK_RETURN);
        Frames(1);
        EXPECT_EQ(game.state, STATE_TITLE);
        Frames(30);
        EXPECT_FALSE(game.quit);
    }

    // Every name in the folder, sorted; a temporary file left behind shows up here too.
    // What stands in the folder, but for the replays every game leaves (last-game.replay,
    // highscore-N.replay), which the replay tests look at; their temporary files still count.
    std::vector<std::string> FolderContents() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (!name.starts_with(".") && name.ends_with(".replay")) continue;
            names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    int FilesNamedLikeScreenshots() const {
        int count = 0;
        for (const std::string& name : FolderContents()) {
            if (name.starts_with("screenshot-") && name.size() == 29 && name.ends_with(".png")) ++count;
        }
        return count;
    }
};

TEST_F(DamagedFiles, TheGameStartsPlaysAndShowsWhatTheFileRulesRead) {
    for (const TDamagedCase& damaged : DamagedCases()) {
        SCOPED_TRACE(damaged.what);
        WriteFileBytes("game.opt", damaged.options);
        WriteFileBytes("highscores.dat", damaged.scores);
        ResetAsStartUp();

        EXPECT_EQ(GlobalSettings(), SettingsReadFrom(damaged.options));
        if (damaged.checkTable) {
            EXPECT_EQ(highScores.scores, damaged.expectedScores);
            for (int place = 0; place < kHighScorePlaces; ++place) {
                if (damaged.expectedNames[place] == kMegabyteName) {
                    // The reader keeps a bounded start of a name this long, and the records
                    // after it still read in step.
                    const std::string& kept = highScores.names[place];
                    EXPECT_TRUE(!kept.empty() && kMegabyteName.starts_with(kept));
                } else {
                    EXPECT_EQ(highScores.names[place], damaged.expectedNames[place]);
                }
            }
        }

        // The options screen names the Fire binding when the code has a name, and shows
        // nothing there for codes no keyboard has.
        // (Its first frame is drawn over the title frame that opened it, so look at the second.)
        bool fireNameShown = false;
        VisitOptionsScreen({[] {},
                            [&] {
                                fireNameShown = AnyLit(500, 224, 175, 14);
                                Tap(VK_ESCAPE);
                            }});
        EXPECT_EQ(fireNameShown, damaged.fireNameShown);

        PlayThrough();

        // The options were not saved, so their file is as it was. The table's file changes
        // only when this game's score entered it, and then it reads back as the table shown.
        EXPECT_EQ(ReadFileBytes("game.opt"), damaged.options);
        if (game.highScoreSaved) {
            const THighScoreTable written = THighScoreTable::Load(highScoreFile);
            EXPECT_EQ(written.scores, highScores.scores);
            EXPECT_EQ(written.names, highScores.names);
        } else {
            EXPECT_EQ(ReadFileBytes("highscores.dat"), damaged.scores);
        }
        EXPECT_EQ(FolderContents().size(), 3u) << "game.opt, highscores.dat and one screenshot";
        for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove(entry.path());
    }
}

// A folder that takes no writes, as on a full disk: Save says "Options not saved", F2
// and a new high score write nothing, no temporary file is left, the old files stay whole,
// and the game plays on with the new entry shown in the table in memory.
TEST_F(DamagedFiles, AFolderThatTakesNoWritesLeavesNoFileAndTheGamePlaysOn) {
    const TBytes oldOptions = OptionsFileBytes({0, 65, 160, 38, 40, 37, 39});
    const TBytes oldScores = HighScoreFileBytes({{50, "A"}, {40, "B"}, {30, "C"}, {20, "D"}, {10, "E"}});
    WriteFileBytes("game.opt", oldOptions);
    WriteFileBytes("highscores.dat", oldScores);
    ResetAsStartUp();

    std::string notice;
    WithFileSizeLimit(0, [&] {
        // Options: up from Screen to Save, Enter; the Save runs in the next frame.
        VisitOptionsScreen({[] {}, [] { Tap(VK_UP); }, [] { Tap(VK_UP); }, [] { Tap(VK_UP); }, [] { Tap(VK_RETURN); },
                            [] {},
                            [&] {
                                notice = OptionsNoticeShown();
                                Tap(VK_ESCAPE);
                            }});
        StartGame();
        ASSERT_EQ(game.state, STATE_PLAYING);
        Frames(30);
        BackToPlay();
        Tap(VK_F2);
        Frames(1);
        // A score that enters the table, then the game ends and the name is typed.
        EndTheGameAsZoeWith(45);
        EXPECT_EQ(game.state, STATE_TITLE);
        Frames(30);
    });

    EXPECT_EQ(notice, "Options not saved") << "the player must not be told the options were saved";
    EXPECT_EQ(keys[TControl::Fire], 65) << "the file's old binding is the one in force";
    EXPECT_EQ(highScores.scores, (TScores{50, 45, 40, 30, 20}));
    EXPECT_EQ(highScores.names[1], "ZOE");
    EXPECT_EQ(ReadFileBytes("game.opt"), oldOptions);
    EXPECT_EQ(ReadFileBytes("highscores.dat"), oldScores);
    EXPECT_EQ(FolderContents(), (std::vector<std::string>{"game.opt", "highscores.dat"}));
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
    ASSERT_NO_FATAL_FAILURE(PlayWhileAStoppedGameHoldsTheTable(oldScores, holder));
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
    ASSERT_NO_FATAL_FAILURE(PlayWhileAStoppedGameHoldsTheTable(oldScores, holder));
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

// Two copies of the game in one folder: the other one ends its game with a high score while
// this one is playing. This game's entry joins that table instead of wiping it, and the
// title shows the merged table.
TEST_F(DamagedFiles, TwoGamesSavingHighScoresInOneFolderKeepBothEntries) {
    ResetAsStartUp();  // no file: the built-in table
    StartGame();
    ASSERT_EQ(game.state, STATE_PLAYING);

    THighScoreTable otherGame = THighScoreTable::Load(highScoreFile);
    otherGame.Insert(1000, "OTHER");
    otherGame.Save(highScoreFile);

    EndTheGameAsZoeWith(260);
    const TNames names = {"OTHER", "Tam", "Oz", "ZOE", "Kato4"};
    const TScores scores = {1000, 540, 303, 260, 251};
    const THighScoreTable onDisk = THighScoreTable::Load(highScoreFile);
    EXPECT_EQ(onDisk.names, names);
    EXPECT_EQ(onDisk.scores, scores);
    EXPECT_EQ(highScores.names, names) << "the title shows the table as written";
    EXPECT_EQ(highScores.scores, scores);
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

}  // namespace

namespace {

enum class TTakenBy { Folder, Pipe };

// Shown by name in test listings rather than as a raw byte.
void PrintTo(TTakenBy takenBy, std::ostream* out) { *out << (takenBy == TTakenBy::Folder ? "folder" : "pipe"); }

// A folder or a named pipe where a file should be opens on Linux, unlike a missing file:
// a folder reads as nothing at all (every binding 0: a ship that answers no key, and a Save
// that cannot replace it, so the player could never fix it), and a pipe blocks start-up
// until someone writes to it. Both must count as a file that cannot be opened.
class NamesTakenByOtherThings : public DamagedFiles, public ::testing::WithParamInterface<TTakenBy> {};

TEST_P(NamesTakenByOtherThings, ReadAsMissingFilesAndTheShipAnswersTheDefaultKeys) {
    for (const char* name : {"game.opt", "highscores.dat"}) {
        if (GetParam() == TTakenBy::Folder) {
            ASSERT_TRUE(std::filesystem::create_directory(name));
        } else {
            ASSERT_EQ(mkfifo(name, 0644), 0);
        }
    }
    alarm(60);  // a read that blocks fails the test instead of hanging it
    ResetAsStartUp();
    alarm(0);

    EXPECT_EQ(GlobalSettings(), (TSettings{0, 162, 160, 38, 40, 37, 39}));
    EXPECT_EQ(highScores.scores, (TScores{540, 303, 251, 200, 130}));
    EXPECT_EQ(highScores.names, (TNames{"Tam", "Oz", "Kato4", "Perri", "Mumbo"}));

    StartGame();
    ASSERT_EQ(game.state, STATE_PLAYING);
    Tap(VK_LCONTROL);
    Frames(1);
    EXPECT_EQ(SoundsPlayed("res/shot.wav"), 1) << "Left Control does not fire";
}

INSTANTIATE_TEST_SUITE_P(DamagedFiles, NamesTakenByOtherThings, ::testing::Values(TTakenBy::Folder, TTakenBy::Pipe),
                         [](const auto& info) { return info.param == TTakenBy::Folder ? "Folder" : "Pipe"; });

}  // namespace
