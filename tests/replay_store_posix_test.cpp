// Two copies of the game saving their games at once, each a process of its own (forked, so
// Linux only): the table's lock keeps the games in step with the table.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>

#include "platform/files.h"
#include "records/high_scores.h"
#include "tests/replay_store_checks.h"
#include "tests/test_support.h"

namespace {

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
