// The replay files beside the high-score table.
#include "records/replay_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

namespace {

void ReportFailure(const std::string& path, int error) {
    std::fprintf(stderr, "%s\n", DescribeWriteFailure(path, error).c_str());
}

// Removes the file at `path` when it is a regular file; anything else (a link, a folder,
// nothing) is left alone: it is not a replay this game wrote.
void RemoveReplayFile(const std::string& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return;
    if (unlink(path.c_str()) != 0 && errno != ENOENT) ReportFailure(path, errno);
}

bool SameEntry(const TReplay& replay, std::int32_t score, const std::string& name) {
    return replay.score == score && replay.name == name;
}

}  // namespace

std::string TableReplayFile(int place) { return "highscore-" + std::to_string(place) + ".replay"; }

void SaveLastGameReplay(const TReplay& replay) {
    const TWriteResult written = WriteReplayFile(kLastGameReplayFile, replay);
    if (!written) ReportFailure(kLastGameReplayFile, written.error);
}

void ArrangeTableReplays(const THighScoreTable& table, const std::vector<TReplay>& newReplays) {
    // Everything that may go to a place, read before any file changes: a replay moving from
    // place 2 to place 3 must not be overwritten on the way.
    struct TCandidate {
        TReplay replay;
        int place = 0;  // the place file it was read from, 0 for a new one
        bool taken = false;
    };
    std::vector<TCandidate> candidates;
    for (int place = 1; place <= kHighScorePlaces; ++place) {
        TCandidate candidate;
        std::string error;
        if (ReadReplayFile(TableReplayFile(place), candidate.replay, error)) {
            candidate.place = place;
            candidates.push_back(std::move(candidate));
        }
    }
    for (const TReplay& replay : newReplays) candidates.push_back({replay, 0, false});

    for (int place = 1; place <= kHighScorePlaces; ++place) {
        const std::string path = TableReplayFile(place);
        const std::int32_t score = table.scores[place - 1];
        const std::string& name = table.names[place - 1];
        // The one already at the place first, so that equal entries do not swap files.
        TCandidate* chosen = nullptr;
        for (TCandidate& candidate : candidates) {
            if (!candidate.taken && candidate.place == place && SameEntry(candidate.replay, score, name)) {
                chosen = &candidate;
            }
        }
        for (TCandidate& candidate : candidates) {
            if (chosen == nullptr && !candidate.taken && SameEntry(candidate.replay, score, name)) chosen = &candidate;
        }
        if (chosen == nullptr) {
            RemoveReplayFile(path);
            continue;
        }
        chosen->taken = true;
        if (chosen->place == place) continue;
        const TWriteResult written = WriteReplayFile(path, chosen->replay);
        if (!written) ReportFailure(path, written.error);
    }
}

bool LoadBestReplay(TReplay& best) {
    bool found = false;
    auto consider = [&](const std::string& path) {
        TReplay replay;
        std::string error;
        if (!ReadReplayFile(path, replay, error)) return;
        if (!found || replay.score > best.score) {
            best = std::move(replay);
            found = true;
        }
    };
    for (int place = 1; place <= kHighScorePlaces; ++place) consider(TableReplayFile(place));
    consider(kLastGameReplayFile);
    return found;
}
