// What the server counts for Prometheus: requests by status, submissions by outcome, and
// how long verifications take. The queue's depth is asked of the database at each scrape,
// since every server shares it.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

class TMetrics {
public:
    void CountRequest(int status);
    // accepted, duplicate, unreadable, too_big, rate_limited, wrong_version, listed, refused
    void CountSubmission(const std::string& outcome);
    void CountVerification(double seconds);
    // The text Prometheus reads (its text format 0.0.4), with the queue's depth (-1 unknown).
    std::string Text(std::int64_t queueDepth) const;

private:
    mutable std::mutex mutex_;
    std::map<int, std::uint64_t> requests_;
    std::map<std::string, std::uint64_t> submissions_;
    std::uint64_t verificationBuckets_[8] = {};
    std::uint64_t verifications_ = 0;
    double verificationSeconds_ = 0;
};

// The upper bounds of the verification-time histogram's buckets, in seconds.
constexpr double kVerificationBuckets[8] = {0.1, 0.25, 0.5, 1, 2.5, 5, 10, 30};
