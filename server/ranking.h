// The table as each server keeps it: every listed entry in its memory, ranked by score
// (the earlier submission first in a tie). Entries are only ever added to the table, so a
// server asks the database only for those listed since it last looked, and any page, the
// first or the ten-thousandth, is read from memory.
#pragma once

#include <mutex>
#include <vector>

#include "server/store.h"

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

private:
    TScoreStore& store_;
    std::mutex mutex_;
    std::vector<TTableEntry> ranked_;
    std::int64_t seen_ = 0;  // the listings taken in so far
};
