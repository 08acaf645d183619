// The table as each server keeps it: every listed entry in its memory, ranked by score
// (the earlier submission first in a tie). Entries are only ever added to the table, so a
// server asks the database only for those listed since it last looked, and any page, the
// first or the ten-thousandth, is read from memory. It asks at most every kRankingFreshMs:
// a page is at most that far behind the database, and a busy table costs the database one
// small query per server per interval, not one per read.
#pragma once

#include <chrono>
#include <mutex>
#include <vector>

#include "server/store.h"

constexpr int kRankingFreshMs = 200;

struct TRankedEntry {
    std::int64_t rank = 0;
    TTableEntry entry;
};

class TRanking {
public:
    explicit TRanking(TScoreStore& store) : store_(store) {}
    // Entries `offset` to `offset + limit` of the table as the database has it now, and the
    // table's size. False when the database failed.
    bool Page(int limit, std::int64_t offset, std::vector<TRankedEntry>& page, std::int64_t& total);
    // The rank of the listed entry `id` (1 for the best), and the table's size; false when it
    // is not in the table as last taken in, or the database failed.
    bool RankOf(const std::string& id, std::int64_t& rank, std::int64_t& total);

private:
    TScoreStore& store_;
    std::mutex mutex_;
    std::vector<TTableEntry> ranked_;
    std::int64_t seen_ = 0;  // the listings taken in so far
    std::chrono::steady_clock::time_point asked_{};
};
