// The high-score table: drawing, qualifying, inserting, and its file.
#include "records/high_scores.h"

#include "platform/canvas.h"
#include "platform/files.h"
#include "records/replay_store.h"

#include <cerrno>
#include <cstdio>

THighScoreTable highScores;

namespace {

constexpr int kRowStepPixels = 20;
constexpr int kScoreColumnPixels = 250;  // from the names' x to the scores' x

struct TDefaultEntry {
    const char* name;
    std::int32_t score;
};

// What a first run shows, before anyone has played.
constexpr TDefaultEntry kDefaultTable[kHighScorePlaces] = {
    {"Tam", 540}, {"Oz", 303}, {"Kato4", 251}, {"Perri", 200}, {"Mumbo", 130},
};

}  // namespace

void THighScoreTable::Draw(int x, int y) const {
    for (int place = 0; place < kHighScorePlaces; ++place) {
        DrawText(names[place], static_cast<float>(x), static_cast<float>(y + kRowStepPixels * place));
    }
    for (int place = 0; place < kHighScorePlaces; ++place) {
        DrawText(std::to_string(scores[place]), static_cast<float>(x + kScoreColumnPixels),
                 static_cast<float>(y + kRowStepPixels * place));
    }
}

int THighScoreTable::IsHighScore(int score) const {
    // Every entry is compared, not only the last: a hand-edited file may be out of order.
    for (const std::int32_t stored : scores) {
        if (score > stored) return 1;
    }
    return 0;
}

void THighScoreTable::Insert(int score, const std::string& name) {
    int place = kHighScorePlaces - 1;
    for (int index = kHighScorePlaces - 1; index >= 0; --index) {
        if (score > scores[index]) place = index;
    }
    for (int index = kHighScorePlaces - 2; index >= place; --index) {
        scores[index + 1] = scores[index];
        names[index + 1] = names[index];
    }
    scores[place] = score;
    names[place] = name;
}

namespace {

TWriteResult WriteTable(const THighScoreTable& table, const std::string& fileName, TWriteMode mode) {
    TFileWriter file;
    // A failed open shows in Close's answer; the writes before it do nothing then.
    file.Open(fileName, mode);
    for (int place = 0; place < kHighScorePlaces; ++place) {
        file.WriteInt(table.scores[place]);
        // The names are one byte per character already, so their bytes go out as they are.
        file.WriteLine(table.names[place]);
    }
    return file.Close();
}

}  // namespace

TWriteResult THighScoreTable::Save(const std::string& fileName) const {
    return WriteTable(*this, fileName, TWriteMode::Replace);
}

TWriteResult THighScoreTable::InsertAndSave(int score, const std::string& name, const std::string& fileName,
                                            TFileLock::TWait wait, std::vector<std::uint8_t> replay) {
    // Shown at once, whatever becomes of the write.
    if (IsHighScore(score)) Insert(score, name);
    unsaved.push_back({score, name, std::move(replay)});
    return SaveUnsaved(fileName, wait);
}

namespace {

// The game of an entry that goes into the table, beside the table file. One line on stderr
// when it cannot be kept: the entry itself still goes in.
void WriteEntryReplay(const THighScoreEntry& entry, const std::string& fileName) {
    if (entry.replay.empty()) return;
    const TWriteResult written = WriteTableReplay(FolderOfFile(fileName), entry.replay, entry.score, entry.name);
    if (!written) {
        const std::string path = FolderOfFile(fileName) + TableReplayName(entry.replay, entry.score, entry.name);
        std::fprintf(stderr, "%s\n", DescribeWriteFailure(path, written.error).c_str());
    }
}

void WriteEntryReplays(const std::vector<THighScoreEntry>& entries, const std::string& fileName) {
    for (const THighScoreEntry& entry : entries) WriteEntryReplay(entry, fileName);
}

}  // namespace

TWriteResult THighScoreTable::SaveUnsaved(const std::string& fileName, TFileLock::TWait wait) {
    if (unsaved.empty()) return {true, 0};
    // (In the browser the change runs a moment later: `unsaved` then holds every entry
    // still waiting, this one and any added since.)
    return ChangeFileAlone(fileName, wait, [this, fileName](TFileFound found) -> TWriteResult {
        if (unsaved.empty()) return {true, 0};
        switch (found) {
            case TFileFound::Held: {
                // Another copy of the game may have written the file since this one read it;
                // its entries count too. No third copy writes it until the new table is in
                // place, and every copy's games are kept in step with it.
                THighScoreTable merged = Load(fileName);
                bool changed = false;
                for (const THighScoreEntry& entry : unsaved) {
                    // An entry pushed out by better scores meanwhile is not written.
                    if (!merged.IsHighScore(entry.score)) continue;
                    WriteEntryReplay(entry, fileName);
                    merged.Insert(entry.score, entry.name);
                    changed = true;
                }
                *this = merged;
                const TWriteResult saved = changed ? Save(fileName) : TWriteResult{true, 0};
                // Only the table as the file now holds it decides which games stay: a save
                // that failed leaves the old entries standing, and their games with them.
                // Once the new table has taken the file's name, the lock held may be on the
                // old file only, and another copy may already hold the new one and be writing
                // its own games: then they are sorted out under a lock on the table as it now
                // is, or left to a later save while another copy holds it.
                TFileLock current;
                if (!(changed && saved.written) || TFileLock::OutlivesReplacement() ||
                    current.Lock(fileName, TFileLock::TWait::Briefly)) {
                    RemoveUnmatchedTableReplays(FolderOfFile(fileName), Load(fileName));
                }
                return saved;
            }
            case TFileFound::Missing: {
                // No file yet (a first run, or the player removed it): this table, which shows
                // the entries, is the one to write, as a new file only.
                WriteEntryReplays(unsaved, fileName);
                const TWriteResult created = WriteTable(*this, fileName, TWriteMode::CreateOnly);
                if (created.written || created.error != EEXIST) unsaved.clear();
                return created;
            }
            case TFileFound::Unheld: break;
        }
        // The table shown, with the entries, is written, and the write says whether it could
        // be stored.
        WriteEntryReplays(unsaved, fileName);
        unsaved.clear();
        return Save(fileName);
    });
}

THighScoreTable THighScoreTable::Load(const std::string& fileName) {
    THighScoreTable table;
    TFileReader file;
    if (!file.Open(fileName)) {
        for (int place = 0; place < kHighScorePlaces; ++place) {
            table.scores[place] = kDefaultTable[place].score;
            table.names[place] = kDefaultTable[place].name;
        }
        return table;
    }
    // A short file leaves zeros and empty names; the order is taken as it stands.
    for (int place = 0; place < kHighScorePlaces; ++place) {
        table.scores[place] = file.ReadInt();
        table.names[place] = file.ReadLine();
    }
    file.Close();
    return table;
}

void LoadHighScores() { highScores = THighScoreTable::Load(highScoreFile); }

void FlushPendingHighScores() {
    if (highScores.unsaved.empty()) return;
    const std::vector<THighScoreEntry> waiting = highScores.unsaved;
    const TWriteResult saved = highScores.SaveUnsaved(highScoreFile);
    // A save under way ends by itself (in the browser, even once the game has ended).
    if (saved || saved.error == kErrorSaveUnderWay) return;
    // The player is leaving: say which entries are lost, and why.
    for (const THighScoreEntry& entry : waiting) {
        std::fprintf(stderr, "%s; the high score %d of \"%s\" is not saved\n",
                     DescribeWriteFailure(highScoreFile, saved.error).c_str(), entry.score, entry.name.c_str());
    }
}

void ResetHighScores() { highScores = THighScoreTable(); }
