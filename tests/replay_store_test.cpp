// The table's games never go astray: whatever stops a save (a kill at any change the file
// layer makes, a table that cannot be written, another copy of the game saving at the same
// moment), every entry of the table on disk that had a game still has exactly its own, and
// a later save clears what no entry holds any more. (Two copies saving at once, each a process
// of its own, are in replay_store_posix_test.cpp.)
#include <gtest/gtest.h>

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
#include "tests/replay_store_checks.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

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

}  // namespace
