// The table's games never go astray: whatever stops a save (a kill at any change the file
// layer makes, a table that cannot be written, another copy of the game saving at the same
// moment), every entry of the table on disk that had a game still has exactly its own, and
// a later save clears what no entry holds any more.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "records/high_scores.h"
#include "records/replay_file.h"
#include "records/replay_store.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

using TEntryKey = std::pair<std::int32_t, std::string>;

// A game of its own for an entry: a small replay whose header says its score and name.
TBytes GameOf(std::int32_t score, const std::string& name) {
    TReplay replay;
    replay.gameVersion = "test";
    replay.seed = 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(score) * 7919 ^ std::hash<std::string>{}(name);
    replay.bindings.codes = {162, 160, 38, 40, 37, 39};
    replay.frameCount = 0;
    replay.score = score;
    replay.name = name;
    TReplayTapeWriter writer;
    writer.Append(TReplayFrame{}, replay.frameData);
    return EncodeReplay(replay);
}

// A table of nobodies (every score enters it).
void WriteEmptyTable() {
    TBytes table;
    for (int place = 0; place < kHighScorePlaces; ++place) table.insert(table.end(), {0, 0, 0, 0, '\r', '\n'});
    WriteFileBytes(highScoreFile, table);
}

// Every entry of the table on disk that is one of `games` has a file holding exactly its game.
void ExpectEveryStandingEntryHasItsGame(const std::map<TEntryKey, TBytes>& games, const std::string& when) {
    const THighScoreTable onDisk = THighScoreTable::Load(highScoreFile);
    const std::vector<TStoredReplay> stored = ListTableReplays("");
    for (int place = 0; place < kHighScorePlaces; ++place) {
        const auto game = games.find({onDisk.scores[place], onDisk.names[place]});
        if (game == games.end()) continue;
        bool found = false;
        for (const TStoredReplay& file : stored) {
            if (file.header.score == game->first.first && file.header.name == game->first.second &&
                ReadFileBytes(file.name) == game->second) {
                found = true;
            }
        }
        EXPECT_TRUE(found) << when << ": the entry " << onDisk.names[place] << " " << onDisk.scores[place]
                           << " at place " << place + 1 << " has lost its game";
    }
}

// No game of this game's own naming stays that no entry of the table on disk holds.
void ExpectNoGameWithoutItsEntry(const std::string& when) {
    const THighScoreTable onDisk = THighScoreTable::Load(highScoreFile);
    for (const TStoredReplay& file : ListTableReplays("")) {
        bool held = false;
        for (int place = 0; place < kHighScorePlaces; ++place) {
            held = held || (onDisk.scores[place] == file.header.score && onDisk.names[place] == file.header.name);
        }
        EXPECT_TRUE(held) << when << ": " << file.name << " stays without its entry";
    }
}

class ReplayStore : public ::testing::Test {
protected:
    void TearDown() override { SetFileChangeHookForTesting({}); }
    TTemporaryFolder folder_;
};

// Games ending one after another in two copies of the game, each copy with its own table
// in memory; the program is killed at every change the file layer makes, in turn. After
// each kill, and after the next start's save, the table on disk and the games agree.
TEST_F(ReplayStore, AKillAtAnyChangeLosesNoStandingEntrysGame) {
    const std::vector<std::pair<char, TEntryKey>> ends = {
        {'A', {500, "ANN"}}, {'B', {300, "BOB"}}, {'A', {700, "CY"}},  {'B', {100, "DI"}},  {'A', {650, "ED"}},
        {'B', {900, "FAY"}}, {'A', {50, "GUS"}},  {'B', {680, "HAL"}}, {'A', {720, "IVY"}}, {'B', {800, "JO"}},
    };
    std::map<TEntryKey, TBytes> games;
    for (const auto& [copy, key] : ends) games[key] = GameOf(key.first, key.second);
    games[{999, "NEXT"}] = GameOf(999, "NEXT");

    // How many changes the whole sequence makes when nothing stops it.
    int changes = 0;
    auto runAll = [&] {
        WriteEmptyTable();
        THighScoreTable a = THighScoreTable::Load(highScoreFile), b = a;
        for (const auto& [copy, key] : ends) {
            THighScoreTable& table = copy == 'A' ? a : b;
            table.InsertAndSave(key.first, key.second, highScoreFile, TFileLock::TWait::Briefly, games[key]);
        }
    };
    SetFileChangeHookForTesting([&](TFileChange, const std::string&) {
        ++changes;
        return 0;
    });
    runAll();
    SetFileChangeHookForTesting({});
    ExpectEveryStandingEntryHasItsGame(games, "without a kill");
    ExpectNoGameWithoutItsEntry("without a kill");
    ASSERT_GT(changes, 40);

    for (int killAt = 1; killAt <= changes; ++killAt) {
        const std::string when = "killed at change " + std::to_string(killAt);
        for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
        int seen = 0;
        SetFileChangeHookForTesting(
            [&](TFileChange, const std::string&) { return ++seen == killAt ? kKilledHereForTesting : 0; });
        runAll();
        SetFileChangeHookForTesting({});
        ExpectEveryStandingEntryHasItsGame(games, when);
        // The next start: another game ends and is saved, and the folder is tidy again.
        THighScoreTable next = THighScoreTable::Load(highScoreFile);
        next.InsertAndSave(999, "NEXT", highScoreFile, TFileLock::TWait::Briefly, games[{999, "NEXT"}]);
        ExpectEveryStandingEntryHasItsGame(games, when + ", then a save");
        ExpectNoGameWithoutItsEntry(when + ", then a save");
        if (HasFailure()) break;
    }
}

// A table that cannot be written: the new entry is only shown, and every entry the file
// still holds keeps its game, the last place's included.
TEST_F(ReplayStore, ATableThatCannotBeWrittenKeepsEveryStandingEntrysGame) {
    WriteEmptyTable();
    std::map<TEntryKey, TBytes> games;
    THighScoreTable table = THighScoreTable::Load(highScoreFile);
    for (const TEntryKey& key : std::vector<TEntryKey>{{500, "A"}, {400, "B"}, {300, "C"}, {200, "D"}, {100, "E"}}) {
        games[key] = GameOf(key.first, key.second);
        ASSERT_TRUE(table.InsertAndSave(key.first, key.second, highScoreFile, TFileLock::TWait::Briefly, games[key]));
    }
    // The table's file refuses to be replaced from now on.
    SetFileChangeHookForTesting([](TFileChange change, const std::string& path) {
        return change == TFileChange::Rename && path.ends_with(highScoreFile) ? EACCES : 0;
    });
    games[{600, "NEW"}] = GameOf(600, "NEW");
    const TWriteResult saved =
        table.InsertAndSave(600, "NEW", highScoreFile, TFileLock::TWait::Briefly, games[{600, "NEW"}]);
    EXPECT_FALSE(saved);
    EXPECT_EQ(table.names[0], "NEW") << "the entry is shown all the same";
    ExpectEveryStandingEntryHasItsGame(games, "after the failed save");
    EXPECT_EQ(THighScoreTable::Load(highScoreFile).names[4], "E");
    ExpectNoGameWithoutItsEntry("after the failed save");
}

// Two copies of the game, each a process of its own, ending games at the same moments: the
// table's lock keeps their games in step with the table whichever wins each time.
TEST_F(ReplayStore, TwoCopiesSavingAtOnceKeepEveryStandingEntrysGame) {
    WriteEmptyTable();
    constexpr int kGamesEach = 25;
    auto keyOf = [](int copy, int game) { return TEntryKey{100 + 13 * game + copy, copy == 0 ? "LEFT" : "RIGHT"}; };
    std::map<TEntryKey, TBytes> games;
    for (int copy = 0; copy < 2; ++copy) {
        for (int game = 0; game < kGamesEach; ++game)
            games[keyOf(copy, game)] = GameOf(keyOf(copy, game).first, keyOf(copy, game).second);
    }
    pid_t children[2] = {};
    for (int copy = 0; copy < 2; ++copy) {
        children[copy] = fork();
        ASSERT_GE(children[copy], 0);
        if (children[copy] == 0) {
            THighScoreTable table = THighScoreTable::Load(highScoreFile);
            for (int game = 0; game < kGamesEach; ++game) {
                const TEntryKey key = keyOf(copy, game);
                TWriteResult saved =
                    table.InsertAndSave(key.first, key.second, highScoreFile, TFileLock::TWait::Briefly, games[key]);
                // Held by the other copy beyond the wait: tried again, as the game does.
                for (int again = 0; again < 100 && saved.error == kErrorLockedElsewhere; ++again) {
                    saved = table.SaveUnsaved(highScoreFile, TFileLock::TWait::Briefly);
                }
            }
            _exit(0);
        }
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ExpectEveryStandingEntryHasItsGame(games, "after both copies");
    ExpectNoGameWithoutItsEntry("after both copies");
    // The five best of all fifty went in.
    const THighScoreTable onDisk = THighScoreTable::Load(highScoreFile);
    EXPECT_EQ(onDisk.scores[0], 100 + 13 * (kGamesEach - 1) + 1);
}

}  // namespace
