// The ranked table in memory, brought up to date at each read.
#include "server/ranking.h"

#include <algorithm>

bool TRanking::Page(int limit, std::int64_t offset, std::vector<TRankedEntry>& page, std::int64_t& total) {
    std::vector<TTableEntry> added;
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    if (now - asked_ >= std::chrono::milliseconds(kRankingFreshMs)) {
        if (!store_.ListedSince(seen_, added, total)) return false;
        asked_ = now;
    }
    auto before = [](const TTableEntry& a, const TTableEntry& b) {
        return a.score != b.score ? a.score > b.score : a.seq < b.seq;
    };
    if (added.size() > ranked_.size() / 8) {
        // Many at once (the first read of a server): add them all and sort once.
        ranked_.insert(ranked_.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
        std::sort(ranked_.begin(), ranked_.end(), before);
    } else {
        for (TTableEntry& entry : added)
            ranked_.insert(std::upper_bound(ranked_.begin(), ranked_.end(), entry, before), std::move(entry));
    }
    seen_ += static_cast<std::int64_t>(added.size());
    const std::int64_t size = static_cast<std::int64_t>(ranked_.size());
    total = size;  // what the pages are of (the database's count, taken with them)
    for (std::int64_t index = offset; index < std::min(size, offset + limit); ++index)
        page.push_back({index + 1, ranked_[static_cast<std::size_t>(index)]});
    return true;
}

bool TRanking::RankOf(const std::string& id, std::int64_t& rank, std::int64_t& total) {
    std::vector<TRankedEntry> none;
    if (!Page(0, 0, none, total)) return false;
    std::lock_guard lock(mutex_);
    for (std::size_t index = 0; index < ranked_.size(); ++index) {
        if (ranked_[index].id == id) {
            rank = static_cast<std::int64_t>(index) + 1;
            return true;
        }
    }
    return false;
}
