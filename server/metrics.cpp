// The counters and their text for Prometheus.
#include "server/metrics.h"

#include <cstdio>

// Counts events in memory and turns the totals into one block of Prometheus text on request. The
// counting methods and Text take the same mutex, so serving threads and verification workers can
// report at once, and a scrape never sees a verification half counted.
void TMetrics::CountRequest(int status) {
    std::lock_guard lock(mutex_);
    ++requests_[status];
}

void TMetrics::CountSubmission(const std::string& outcome) {
    std::lock_guard lock(mutex_);
    ++submissions_[outcome];
}

void TMetrics::CountVerification(double seconds) {
    std::lock_guard lock(mutex_);
    // The buckets are cumulative, as Prometheus expects: a time raises every bucket whose bound it
    // doesn't exceed. 0.3 s raises the six from 0.5 to 30 and leaves 0.1 and 0.25; 40 s raises
    // none and shows only in verifications_.
    for (int index = 0; index < 8; ++index)
        if (seconds <= kVerificationBuckets[index]) ++verificationBuckets_[index];
    ++verifications_;
    verificationSeconds_ += seconds;
}

std::string TMetrics::Text(std::int64_t queueDepth) const {
    std::lock_guard lock(mutex_);
    std::string text;
    char line[160];
    text += "# HELP vorrakai_scores_http_requests_total HTTP requests answered, by status.\n";
    text += "# TYPE vorrakai_scores_http_requests_total counter\n";
    // A status gets its line once it has been counted; until then it is absent, not zero.
    for (const auto& [status, count] : requests_) {
        std::snprintf(line, sizeof line, "vorrakai_scores_http_requests_total{code=\"%d\"} %llu\n", status,
                      static_cast<unsigned long long>(count));
        text += line;
    }
    text += "# HELP vorrakai_scores_submissions_total Replays submitted to this server, by outcome.\n";
    text += "# TYPE vorrakai_scores_submissions_total counter\n";
    for (const auto& [outcome, count] : submissions_) {
        // The outcome goes into the label unescaped, so callers must pass short plain words
        // without quotes, backslashes or line breaks.
        std::snprintf(line, sizeof line, "vorrakai_scores_submissions_total{outcome=\"%s\"} %llu\n", outcome.c_str(),
                      static_cast<unsigned long long>(count));
        text += line;
    }
    text += "# HELP vorrakai_scores_queue_depth Submissions waiting to be verified (all servers).\n";
    text += "# TYPE vorrakai_scores_queue_depth gauge\n";
    // The caller's number is printed as given, -1 included.
    text += "vorrakai_scores_queue_depth " + std::to_string(queueDepth) + "\n";
    text += "# HELP vorrakai_scores_verification_seconds Time on the clock of each verification.\n";
    text += "# TYPE vorrakai_scores_verification_seconds histogram\n";
    for (int index = 0; index < 8; ++index) {
        std::snprintf(line, sizeof line, "vorrakai_scores_verification_seconds_bucket{le=\"%g\"} %llu\n",
                      kVerificationBuckets[index], static_cast<unsigned long long>(verificationBuckets_[index]));
        text += line;
    }
    std::snprintf(line, sizeof line,
                  "vorrakai_scores_verification_seconds_bucket{le=\"+Inf\"} %llu\n"
                  "vorrakai_scores_verification_seconds_sum %.6f\n"
                  "vorrakai_scores_verification_seconds_count %llu\n",
                  static_cast<unsigned long long>(verifications_), verificationSeconds_,
                  static_cast<unsigned long long>(verifications_));
    text += line;
    return text;
}
