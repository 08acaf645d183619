// Where the replays live: the last game played ("last-game.replay"), and the game of each
// entry of the high-score table, beside "highscores.dat" under a name of its own that no
// other game can take: "highscore-540-ACE-<hash of its bytes>.replay". A file is never
// renamed and never written over by another game, so whatever stops the program (a kill, a
// full disk, a table that cannot be saved, another copy saving at the same moment), an
// entry that stands in the table on disk keeps its game: the games are written under the
// table's lock before the table names them, and removed only once the table on disk no
// longer holds an entry they match (by score and name).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "records/high_scores.h"
#include "records/replay_file.h"

inline constexpr const char* kLastGameReplayFile = "last-game.replay";

// Writes the last game's replay (whole or not at all); one line on stderr when it cannot be
// written.
void SaveLastGameReplay(const TReplay& replay);

// The name the game of an entry (`bytes`, a replay file) is kept under.
std::string TableReplayName(std::span<const std::uint8_t> bytes, std::int32_t score, const std::string& name);

// Writes an entry's game into `folder` ("" or ending in '/') under its own name. A file
// already there is the same game when its bytes are the same, and is never written over.
TWriteResult WriteTableReplay(const std::string& folder, std::span<const std::uint8_t> bytes, std::int32_t score,
                              const std::string& name);

// Removes the temporary files that writes of the entries' games, killed part way, left
// (each game has a name of its own, which no later write looks for); start-up calls it.
void RemoveLeftoverReplayTemporaries();

// Removes from `folder` the entries' games that no entry of `onDisk` matches (each entry
// keeps one game of its score and name). Only regular files of this game's own naming and
// rules, whose bytes are what their name says, are ever removed; the caller holds the
// table's lock, and `onDisk` is the table as its file holds it now.
void RemoveUnmatchedTableReplays(const std::string& folder, const THighScoreTable& onDisk);

// The games of the table's entries now in `folder`, each with its header (for tests and
// attract mode): the names and the headers read from the files' first bytes.
struct TStoredReplay {
    std::string name;
    TReplay header;  // without its frames
};
std::vector<TStoredReplay> ListTableReplays(const std::string& folder);

// The best game recorded here: the highest score among the table's games and the last
// game's, of at most `most` bytes. Only the headers are read to choose, then the one game.
// False when there is none that reads.
bool LoadBestReplay(TReplay& replay, std::size_t most);
