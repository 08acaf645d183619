// The verification workers: threads that claim pending submissions from the store, one at
// a time each, have the verifier play them again, and write the verdict. Several servers'
// workers share one queue in PostgreSQL; nothing of it lives in a server's memory.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/metrics.h"
#include "server/store.h"
#include "server/verifier.h"

class TVerificationWorkers {
public:
    TVerificationWorkers(TScoreStore& store, const TVerifier& verifier, TMetrics& metrics, std::string verifierVersion,
                         int leaseSeconds);
    ~TVerificationWorkers();

    void Start(int count);
    // A new submission is waiting: an idle worker looks now rather than at its next round.
    void Wake();
    // Stops the checks under way (their claims go back to the queue for the next start)
    // and the workers.
    void Stop();

private:
    void Work();

    TScoreStore& store_;
    const TVerifier& verifier_;
    TMetrics& metrics_;
    std::string verifierVersion_;
    std::int64_t leaseMs_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::uint64_t wakes_ = 0;
    std::vector<std::thread> threads_;
};
