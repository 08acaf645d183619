// The table's games and a link the player left under one's name (symbolic links as Linux
// has them; Windows never follows one, tests/windows/files_windows_test.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "records/high_scores.h"
#include "records/replay_file.h"
#include "records/replay_store.h"
#include "tests/posix_support.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

// A link under a table game's name is the player's, not this game's: it stays as it was,
// and so does the file it points at.
TEST(TableReplays, ALinkUnderATableGamesNameIsNeverRemoved) {
    TTemporaryFolder folder;
    TReplay replay;
    replay.gameVersion = "1.0.0";
    replay.seed = 0x0123456789ABCDEFull;
    replay.bindings.codes = {162, 160, 38, 40, 37, 39};
    replay.score = 100;
    replay.name = "X";
    TReplayTapeWriter writer;
    writer.Append(TReplayFrame{}, replay.frameData);
    const TBytes bytes = EncodeReplay(replay);
    const std::string name = TableReplayName(bytes, 100, "X");
    fs::create_directory("elsewhere");
    WriteFileBytes("elsewhere/keep", bytes);
    fs::create_symlink("elsewhere/keep", name);
    const std::string linkBefore = WhatStandsAt(name);
    RemoveUnmatchedTableReplays("", THighScoreTable::Load(highScoreFile));
    EXPECT_EQ(WhatStandsAt(name), linkBefore);
    EXPECT_EQ(ReadFileBytes("elsewhere/keep"), bytes);
}

}  // namespace
