// The workers' loop: claim, verify, write the verdict.
#include "server/workers.h"

#include <sys/random.h>

#include <chrono>
#include <cstdio>

#include "server/api.h"

namespace {

// A token for one claim, unique across servers and restarts.
std::string ClaimToken() {
    // Sixteen random bytes become 32 hex digits.
    unsigned char bytes[16] = {};
    std::size_t got = 0;
    while (got < sizeof bytes) {
        // getrandom may give fewer bytes than asked, or -1 when a signal interrupts it; only bytes
        // received move `got` on, and the rest are asked for again.
        const ssize_t more = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (more > 0) got += static_cast<std::size_t>(more);
    }
    static const char hex[] = "0123456789abcdef";
    std::string token;
    for (const unsigned char byte : bytes) {
        token += hex[byte >> 4];
        token += hex[byte & 15];
    }
    return token;
}

}  // namespace

// The store, verifier and metrics are kept by reference and used by the threads, so they must
// outlive this object. The lease is widened before the multiplication: 3,000,000 seconds in
// milliseconds would overflow an int.
TVerificationWorkers::TVerificationWorkers(TScoreStore& store, const TVerifier& verifier, TMetrics& metrics,
                                           std::string verifierVersion, int leaseSeconds)
    : store_(store),
      verifier_(verifier),
      metrics_(metrics),
      verifierVersion_(std::move(verifierVersion)),
      leaseMs_(static_cast<std::int64_t>(leaseSeconds) * 1000) {}

// A std::thread destroyed while joinable ends the program, so the threads are joined here. After
// an earlier Stop the list is empty and this does nothing more.
TVerificationWorkers::~TVerificationWorkers() { Stop(); }

void TVerificationWorkers::Start(int count) {
    for (int index = 0; index < count; ++index) threads_.emplace_back([this] { Work(); });
}

void TVerificationWorkers::Wake() {
    {
        // The count changes under the mutex, so a worker cannot test it, miss the change and then
        // sleep through the notification.
        std::lock_guard lock(mutex_);
        ++wakes_;
    }
    wake_.notify_one();
}

void TVerificationWorkers::Stop() {
    stopping_ = true;
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
}

void TVerificationWorkers::Work() {
    // Each worker remembers the count it last saw. A Wake that comes between its failed claim and
    // its wait makes the condition true at once.
    std::uint64_t seenWakes = 0;
    while (!stopping_) {
        const std::string claim = ClaimToken();
        std::optional<TClaim> taken = store_.Claim(claim, NowMs(), leaseMs_);
        if (!taken) {
            // Nothing to do here: wait for a submission to this server, or look again
            // shortly for one made to another server sharing the database.
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, std::chrono::milliseconds(500), [&] { return stopping_ || wakes_ != seenWakes; });
            seenWakes = wakes_;
            continue;
        }
        TVerdict verdict;
        // The claim just taken is included in `attempts`, hence the one subtracted in the reason.
        // Such a submission is refused without being played again, so one that keeps interrupting
        // its checks cannot hold the queue forever.
        if (taken->attempts > kMostAttempts) {
            verdict.reason = "its check was interrupted " + std::to_string(taken->attempts - 1) + " times";
        } else {
            verdict = verifier_.Check(taken->replay, verifierVersion_, stopping_);
            // Both must hold: a check that finished just as the stop came still has its verdict
            // written.
            if (stopping_ && verdict.cancelled) {
                // The server is stopping: the check goes back to the queue as it was.
                store_.Release(taken->id, claim);
                LogLine("verification of " + taken->id + " left for the next start");
                break;
            }
            metrics_.CountVerification(verdict.seconds);
        }
        metrics_.CountSubmission(verdict.listed ? "listed" : "refused");
        bool written = false;
        // Up to five tries, with pauses of 200, 400, 800, 1600 and 3200 ms after the failures, 6.2
        // seconds in all. The loop does not look at `stopping_`, so Stop may wait that long for a
        // verdict to be saved.
        for (int attempt = 0; attempt < 5 && !written; ++attempt) {
            written = store_.Finish(taken->id, claim, verdict, NowMs());
            if (!written) std::this_thread::sleep_for(std::chrono::milliseconds(200 << attempt));
        }
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.2f s", verdict.seconds);
        std::string line = "verified " + taken->id + " in " + seconds + ": ";
        if (verdict.listed)
            line += "listed, score " + std::to_string(verdict.score) + " in " + std::to_string(verdict.frames) +
                    " frames, name '" + verdict.name + "'";
        else
            line += "refused: " + verdict.reason;
        if (!written) line += " (not written: its claim was taken by another server, or the database failed)";
        LogLine(line);
    }
}
