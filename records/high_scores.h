// The table of the five best scores with their players' names, and the file
// "highscores.dat" it is kept in.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

constexpr int kHighScorePlaces = 5;

// One entry of the table: a score and the name of the player who made it, and, while it
// waits to be saved, the recorded game that earned it (a replay file's bytes, or none).
struct THighScoreEntry {
    std::int32_t score = 0;
    std::string name;
    std::vector<std::uint8_t> replay;
};

class THighScoreTable {
public:
    // Names at (x, y + 20 i) and scores at (x + 250, y + 20 i), in the current font,
    // colour, alpha and blend, which the caller sets.
    void Draw(int x, int y) const;
    // 1 when the score beats any entry (strictly), else 0.
    int IsHighScore(int score) const;
    // Puts the entry above the first lower score and drops the last place. An equal score
    // goes below the one already there.
    void Insert(int score, const std::string& name);
    // Writes the table; when that fails the old file stays as it was and the result says why.
    TWriteResult Save(const std::string& fileName) const;
    // Puts a new entry into the table in the file as it is now, not as it was when this
    // table was read: another copy of the game may have added its own entries since. With
    // no other copy writing the file meanwhile (ChangeFileAlone): read it, Insert (when the
    // score still qualifies), Save. This table then becomes the one written, or, when the
    // file cannot be read, this table with the entry; in both cases the entry is shown even
    // when the write failed. When another copy holds the lock beyond a moment
    // (kErrorLockedElsewhere), the entry is shown and kept in `unsaved`, and goes into the
    // file with the next InsertAndSave or SaveUnsaved. The lock is tried as `wait` says.
    // In the browser the answer is kErrorSaveUnderWay: the save ends by itself, and
    // SaveOutcome(fileName) then says how.
    // The entry's game (`replay`, when given) is kept beside the table under a name of its
    // own, written while no other copy writes the table, before the table names the entry;
    // once the table is saved, the games of entries the table on disk no longer holds are
    // removed (see records/replay_store.h), so that no standing entry ever loses its game.
    TWriteResult InsertAndSave(int score, const std::string& name, const std::string& fileName,
                               TFileLock::TWait wait = TFileLock::TWait::Briefly,
                               std::vector<std::uint8_t> replay = {});
    // Writes the entries in `unsaved` into the table in the file, as InsertAndSave does.
    TWriteResult SaveUnsaved(const std::string& fileName, TFileLock::TWait wait = TFileLock::TWait::Briefly);
    // The table in the file, or the built-in table when the file cannot be opened.
    static THighScoreTable Load(const std::string& fileName);

    // Place 1 (index 0) to place 5.
    std::array<std::int32_t, kHighScorePlaces> scores{};
    std::array<std::string, kHighScorePlaces> names;
    // Entries shown in this table that a locked file has kept out of it so far, oldest first.
    std::vector<THighScoreEntry> unsaved;
};

// The one table of the program, and the file it lives in.
extern THighScoreTable highScores;
inline constexpr char highScoreFile[] = "highscores.dat";

// Reads the table from highScoreFile, as start-up does.
void LoadHighScores();
// Writes the entries of highScores that a locked file kept out of it, when there are any;
// for the end of the program. A failure is said on stderr.
void FlushPendingHighScores();
// Back to the start of the program: the table empty, nothing loaded.
void ResetHighScores();
