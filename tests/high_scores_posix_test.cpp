// The high-score table against other copies of the game, each a process of its own: several
// saving at the same moment, and one stopped while it holds the table's lock. (Linux only:
// the copies are forked, and stopped with SIGSTOP.)
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "records/high_scores.h"
#include "tests/posix_support.h"
#include "tests/test_support.h"

namespace {

using TNames = std::array<std::string, kHighScorePlaces>;
using TScores = std::array<std::int32_t, kHighScorePlaces>;

THighScoreTable DefaultTable() {
    THighScoreTable table;
    table.names = {"Tam", "Oz", "Kato4", "Perri", "Mumbo"};
    table.scores = {540, 303, 251, 200, 130};
    return table;
}

void ExpectTable(const THighScoreTable& table, const TNames& names, const TScores& scores) {
    EXPECT_EQ(table.names, names);
    EXPECT_EQ(table.scores, scores);
}

// Several games ending at the same moment, each in its own process: every entry is kept.
TEST(HighScoreFile, GamesSavingAtTheSameMomentKeepEveryEntry) {
    constexpr int kGames = 4;
    for (const bool fileAtStart : {true, false}) {
        SCOPED_TRACE(fileAtStart ? "file at start-up" : "no file at start-up");
        TTemporaryFolder folder;
        if (fileAtStart) DefaultTable().Save("highscores.dat");
        int start[2];
        ASSERT_EQ(pipe(start), 0);
        std::vector<pid_t> games;
        for (int game = 0; game < kGames; ++game) {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                THighScoreTable table = THighScoreTable::Load("highscores.dat");
                close(start[1]);
                char go = 0;
                // All wait here until the parent closes its end, then save together.
                [[maybe_unused]] const ssize_t ignored = read(start[0], &go, 1);
                _exit(table.InsertAndSave(1000 + game, "GAME" + std::to_string(game), "highscores.dat") ? 0 : 1);
            }
            games.push_back(child);
        }
        close(start[0]);
        close(start[1]);
        for (const pid_t game : games) {
            int status = 0;
            ASSERT_EQ(waitpid(game, &status, 0), game);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        ExpectTable(THighScoreTable::Load("highscores.dat"), {"GAME3", "GAME2", "GAME1", "GAME0", "Tam"},
                    {1003, 1002, 1001, 1000, 540});
        EXPECT_EQ(folder.FileNames(), std::vector<std::string>{"highscores.dat"});
    }
}

// The save gives up on the lock at once, rather than freeze the game; the entry is shown and
// reaches the file at the next chance once the other copy lets go: the next high score, or
// the end of the program.
TEST(HighScoreFile, ALockHeldByAStoppedGameHoldsTheEntryBackButLosesNothing) {
    for (const bool byANextHighScore : {true, false}) {
        SCOPED_TRACE(byANextHighScore ? "written with the next high score" : "written when the game ends");
        TTemporaryFolder folder;
        DefaultTable().Save(highScoreFile);
        const TBytes old = ReadFileBytes(highScoreFile);
        LoadHighScores();
        const pid_t holder = StartAStoppedGameHoldingTheLock(highScoreFile);
        ASSERT_GT(holder, 0);

        std::chrono::milliseconds took{};
        TWriteResult saved{};
        {
            // Should the save wait for the lock after all, the holder is let go after a
            // while, so that the test fails instead of hanging.
            const TWatchdog watchdog(holder, 3000);
            const auto start = std::chrono::steady_clock::now();
            saved = highScores.InsertAndSave(1000, "NEW", highScoreFile);
            took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        }
        std::printf("a save against a held lock returned after %lld ms\n", static_cast<long long>(took.count()));
        RecordProperty("lockWaitMs", static_cast<int>(took.count()));

        // The bound is generous for a loaded machine; the wait itself is about a tenth of a second.
        EXPECT_LT(took.count(), 1000);
        EXPECT_FALSE(saved);
        EXPECT_EQ(saved.error, kErrorLockedElsewhere);
        ExpectTable(highScores, {"NEW", "Tam", "Oz", "Kato4", "Perri"}, {1000, 540, 303, 251, 200});
        EXPECT_EQ(ReadFileBytes(highScoreFile), old);

        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
        if (byANextHighScore) {
            EXPECT_TRUE(highScores.InsertAndSave(600, "TWO", highScoreFile));
            ExpectTable(THighScoreTable::Load(highScoreFile), {"NEW", "TWO", "Tam", "Oz", "Kato4"},
                        {1000, 600, 540, 303, 251});
        } else {
            FlushPendingHighScores();
            ExpectTable(THighScoreTable::Load(highScoreFile), {"NEW", "Tam", "Oz", "Kato4", "Perri"},
                        {1000, 540, 303, 251, 200});
        }
        EXPECT_EQ(folder.FileNames(), std::vector<std::string>{"highscores.dat"});
        ResetHighScores();
    }
}

}  // namespace
