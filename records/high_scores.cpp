// The high-score table: drawing, qualifying, inserting, and its file.
#include "records/high_scores.h"

#include "platform/canvas.h"
#include "platform/files.h"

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

void THighScoreTable::Save(const std::string& fileName) const {
    TFileWriter file;
    if (!file.Open(fileName)) return;
    for (int place = 0; place < kHighScorePlaces; ++place) {
        file.WriteInt(scores[place]);
        // The names are one byte per character already, so their bytes go out as they are.
        file.WriteLine(names[place]);
    }
    // Nothing to do when the close fails: the old file is kept and the table in memory
    // still shows the new entry until the game ends.
    file.Close();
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
