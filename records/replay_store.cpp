// The replay files beside the high-score table.
#include "records/replay_store.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

constexpr std::string_view kPrefix = "highscore-";
constexpr std::string_view kSuffix = ".replay";
constexpr std::size_t kHashDigits = 16;
// Enough of a file to read its header: the fields before the frames are a few hundred bytes.
constexpr std::size_t kHeaderBytes = 1024;

void ReportFailure(const std::string& path, int error) {
    std::fprintf(stderr, "%s\n", DescribeWriteFailure(path, error).c_str());
}

// FNV-1a, 64 bits, over the file's bytes: the name of a game is its contents.
std::uint64_t HashOf(std::span<const std::uint8_t> bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const std::uint8_t byte : bytes) {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    return hash;
}

// A name fit for a file: the letters and digits a high-score name holds, spaces as '_'.
std::string FileSafe(const std::string& name) {
    std::string safe;
    for (const char letter : name) {
        if ((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z') || (letter >= '0' && letter <= '9')) {
            safe += letter;
        } else if (letter == ' ') {
            safe += '_';
        }
    }
    return safe;
}

// Whether `file` is named as the table's games are ("highscore-<score>-<name>-<hash>.replay").
bool NamedAsATableGame(const std::string& file) {
    if (!file.starts_with(kPrefix) || !file.ends_with(kSuffix)) return false;
    const std::string middle = file.substr(kPrefix.size(), file.size() - kPrefix.size() - kSuffix.size());
    if (middle.size() < kHashDigits + 3) return false;
    const std::string hash = middle.substr(middle.size() - kHashDigits);
    if (middle[middle.size() - kHashDigits - 1] != '-') return false;
    return std::all_of(hash.begin(), hash.end(),
                       [](char digit) { return (digit >= '0' && digit <= '9') || (digit >= 'a' && digit <= 'f'); });
}

bool ReadHeaderOf(const std::string& path, TReplay& header) {
    TFileReader reader;
    if (!reader.Open(path)) return false;
    std::vector<std::uint8_t> start;
    if (!reader.ReadSome(start, kHeaderBytes)) return false;
    return PeekReplayHeader(start, header);
}

}  // namespace

void RemoveLeftoverReplayTemporaries() { RemoveLeftoverTemporaries("", NamedAsATableGame); }

void SaveLastGameReplay(const TReplay& replay) {
    const TWriteResult written = WriteReplayFile(kLastGameReplayFile, replay);
    if (!written) ReportFailure(kLastGameReplayFile, written.error);
}

std::string TableReplayName(std::span<const std::uint8_t> bytes, std::int32_t score, const std::string& name) {
    char hash[kHashDigits + 1];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(HashOf(bytes)));
    return std::string(kPrefix) + std::to_string(score) + "-" + FileSafe(name) + "-" + hash + std::string(kSuffix);
}

TWriteResult WriteTableReplay(const std::string& folder, std::span<const std::uint8_t> bytes, std::int32_t score,
                              const std::string& name) {
    const std::string path = folder + TableReplayName(bytes, score, name);
    TFileWriter writer;
    writer.Open(path, TWriteMode::CreateOnly);
    writer.WriteBytes(bytes.data(), bytes.size());
    const TWriteResult written = writer.Close();
    if (written || written.error != EEXIST) return written;
    // The name is taken: by this very game (saved before, by this copy or another), or, with
    // odds too small to matter but never by overwriting, by another one.
    TFileReader reader;
    std::vector<std::uint8_t> there;
    if (reader.Open(path) && reader.ReadRest(there, bytes.size()) &&
        std::equal(there.begin(), there.end(), bytes.begin(), bytes.end())) {
        return {true, 0};
    }
    return written;
}

std::vector<TStoredReplay> ListTableReplays(const std::string& folder) {
    std::vector<TStoredReplay> found;
    for (const std::string& file : ListFolder(folder)) {
        if (!NamedAsATableGame(file)) continue;
        TStoredReplay stored{file, {}};
        if (ReadHeaderOf(folder + file, stored.header)) found.push_back(std::move(stored));
    }
    // In name order, so that the choice among equal games is the same every time.
    std::sort(found.begin(), found.end(),
              [](const TStoredReplay& a, const TStoredReplay& b) { return a.name < b.name; });
    return found;
}

void RemoveUnmatchedTableReplays(const std::string& folder, const THighScoreTable& onDisk) {
    std::vector<TStoredReplay> games = ListTableReplays(folder);
    std::vector<bool> kept(games.size(), false);
    for (int place = 0; place < kHighScorePlaces; ++place) {
        for (std::size_t i = 0; i < games.size(); ++i) {
            if (!kept[i] && games[i].header.score == onDisk.scores[place] &&
                games[i].header.name == onDisk.names[place]) {
                kept[i] = true;
                break;
            }
        }
    }
    for (std::size_t i = 0; i < games.size(); ++i) {
        if (kept[i]) continue;
        const std::string path = folder + games[i].name;
        // Only a file whose bytes are what its name says is one this game wrote.
        TFileReader reader;
        std::vector<std::uint8_t> bytes;
        if (!reader.Open(path) || !reader.ReadRest(bytes, kMostReplayBytes)) continue;
        reader.Close();
        if (TableReplayName(bytes, games[i].header.score, games[i].header.name) != games[i].name) continue;
        // Anything but a regular file at the name (a link to it, say) is the player's.
        const int error = RemoveRegularFile(path);
        if (error != 0 && error != ENOENT && error != kErrorNotARegularFile) ReportFailure(path, error);
    }
}

bool LoadBestReplay(TReplay& best, std::size_t most) {
    // Every candidate by its header, best score first; the last game first among equals.
    struct TCandidate {
        std::string path;
        std::int32_t score;
    };
    std::vector<TCandidate> candidates;
    TReplay header;
    if (ReadHeaderOf(kLastGameReplayFile, header)) candidates.push_back({kLastGameReplayFile, header.score});
    for (const TStoredReplay& stored : ListTableReplays("")) candidates.push_back({stored.name, stored.header.score});
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const TCandidate& a, const TCandidate& b) { return a.score > b.score; });
    for (const TCandidate& candidate : candidates) {
        std::string error;
        if (ReadReplayFile(candidate.path, best, error, most)) return true;
    }
    return false;
}
