// The whole game on what a player's disk may really hold: "game.opt" and "highscores.dat"
// empty, short, long, random, with key codes and scores no keyboard or game makes and a
// name of a megabyte, and a folder that takes no writes at all. Each time the game starts,
// goes through the title, the options screen, play, a screenshot, the in-game menu and a
// finished game, and shows what the file rules say was read. (What Linux alone can put at a
// file's name, or hold it with, is in damaged_files_posix_test.cpp.)
#include <algorithm>
#include <climits>
#include <functional>
#include <random>
#include <ostream>
#include <string>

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
#include "tests/damaged_files_scenario.h"
#include "tests/system_support.h"
#include "tests/test_support.h"

namespace {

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

// A folder where a file should be opens on Linux, unlike a missing file: it reads as
// nothing at all (every binding 0: a ship that answers no key, and a Save that cannot replace
// it, so the player could never fix it). It must count as a file that cannot be opened. (A
// named pipe there: damaged_files_posix_test.cpp.)
TEST_F(DamagedFiles, AFolderAtAFilesNameReadsAsAMissingFileAndTheShipAnswersTheDefaultKeys) {
    for (const char* name : {"game.opt", "highscores.dat"}) ASSERT_TRUE(std::filesystem::create_directory(name));
    ResetAsStartUp();
    ExpectTheDefaultsInForceAndTheShipAnsweringThem();
}

}  // namespace
