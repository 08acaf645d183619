// Submissions from one address are limited: a bucket per address refilled at a steady
// rate, holding a burst of twice a minute's share. The buckets live in the server's
// memory (behind one proxy, each server limits its own share); an address's bucket is
// forgotten once it is full again, so a crowd of addresses cannot fill the memory.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

class TRateLimit {
public:
    explicit TRateLimit(int perMinute);
    // True when `address` may submit now (and counts it); otherwise false with the
    // seconds until it may.
    bool Allow(const std::string& address, std::chrono::steady_clock::time_point now, int& retryAfterSeconds);

private:
    struct TBucket {
        double tokens;
        std::chrono::steady_clock::time_point filled;
    };
    double perSecond_, burst_;
    std::mutex mutex_;
    std::unordered_map<std::string, TBucket> buckets_;
    std::chrono::steady_clock::time_point lastSweep_{};
};
