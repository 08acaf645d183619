// What the replay store's tests check after each save: every entry of the table on disk that
// had a game still has exactly its own, and no game stays that no entry holds; and the small
// games and empty table they start from, and their fixture: a folder of its own, and the
// file layer's test hook cleared at the end.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "records/high_scores.h"
#include "records/replay_file.h"
#include "records/replay_store.h"
#include "tests/test_support.h"

using TEntryKey = std::pair<std::int32_t, std::string>;

// A game of its own for an entry: a small replay whose header says its score and name.
inline TBytes GameOf(std::int32_t score, const std::string& name) {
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
inline void WriteEmptyTable() { WriteFileBytes(highScoreFile, TableOfNamelessScores(0)); }

// Every entry of the table on disk that is one of `games` has a file holding exactly its game.
inline void ExpectEveryStandingEntryHasItsGame(const std::map<TEntryKey, TBytes>& games, const std::string& when) {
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
inline void ExpectNoGameWithoutItsEntry(const std::string& when) {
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
