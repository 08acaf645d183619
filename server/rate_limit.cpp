// A token bucket per address.
#include "server/rate_limit.h"

#include <cmath>

// With 10 a minute a bucket gains 1/6 of a token each second and holds at most 20.
TRateLimit::TRateLimit(int perMinute) : perSecond_(perMinute / 60.0), burst_(2.0 * perMinute) {}

bool TRateLimit::Allow(const std::string& address, std::chrono::steady_clock::time_point now, int& retryAfterSeconds) {
    std::lock_guard lock(mutex_);
    auto refill = [&](TBucket& bucket) {
        const double seconds = std::chrono::duration<double>(now - bucket.filled).count();
        bucket.tokens = std::min(burst_, bucket.tokens + seconds * perSecond_);
        bucket.filled = now;
    };
    // Now and then, forget every bucket that has filled up again.
    if (now - lastSweep_ > std::chrono::seconds(60)) {
        lastSweep_ = now;
        for (auto it = buckets_.begin(); it != buckets_.end();) {
            // Refilling first measures fullness as of now. Dropping a full bucket changes nothing
            // for its address, since a new one starts full.
            refill(it->second);
            it = it->second.tokens >= burst_ ? buckets_.erase(it) : std::next(it);
        }
    }
    auto [it, added] = buckets_.try_emplace(address, TBucket{burst_, now});
    TBucket& bucket = it->second;
    if (!added) refill(bucket);
    if (bucket.tokens >= 1) {
        bucket.tokens -= 1;
        return true;
    }
    // Rounded up, so a client that waits this long finds a whole token: with 0.5 left at 1/6 a
    // second, 3 seconds.
    retryAfterSeconds = static_cast<int>(std::ceil((1 - bucket.tokens) / perSecond_));
    return false;
}
