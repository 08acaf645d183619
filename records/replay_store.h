// Where the replays live: one for each entry of the high-score table, kept beside
// "highscores.dat" under the name of the entry's place ("highscore-1.replay" is the best
// game), and the last game played ("last-game.replay").
#pragma once

#include <string>
#include <vector>

#include "records/high_scores.h"
#include "records/replay_file.h"

// The file of place 1..kHighScorePlaces, and of the last game.
std::string TableReplayFile(int place);
inline constexpr const char* kLastGameReplayFile = "last-game.replay";

// Writes the last game's replay; one line on stderr when it cannot be written.
void SaveLastGameReplay(const TReplay& replay);

// Makes the files of the places follow `table`: each place gets the replay whose score and
// name are its entry's, found among the place files as they are now and `newReplays` (the
// games this program just added to the table). A place with none has no file. Only regular
// files at those names are written or removed. One line on stderr per file that fails.
void ArrangeTableReplays(const THighScoreTable& table, const std::vector<TReplay>& newReplays);

// The best game recorded here: the highest score among the places' files and the last
// game's. False when there is none that reads.
bool LoadBestReplay(TReplay& replay);
