// The score server trusts only what the game itself says of a replay. Each replay is
// written to a private temporary file and checked by the game's own
// `--verify-replay FILE --format json`, in a child process held to limits: CPU seconds,
// address space, time on the clock (then it is killed with all it started), stdin from
// /dev/null and no descriptor of the server's. A replay that crashes or hangs the
// verifier costs that child and is refused with the reason; the server goes on.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct TVerifierLimits {
    int cpuSeconds = 60;
    int wallSeconds = 60;
    std::int64_t memoryBytes = 1ll << 30;  // 0: no limit (AddressSanitizer reserves terabytes)
};

// What came of one check. Only `listed` entries go on the table, with the score, frames
// and name the verifier reached (never the file's header).
struct TVerdict {
    bool listed = false;
    std::string reason;  // why it was refused; empty when listed
    std::int64_t score = 0;
    std::int64_t frames = 0;
    std::string name;        // filtered to the game's name rules
    std::string version;     // the game version that recorded the replay, when the verifier said
    double seconds = 0;      // time on the clock the check took
    bool cancelled = false;  // stopped because the server is stopping: no verdict at all
};

// How a child process ended, with what it printed (each kept up to a bound).
struct TChildRun {
    enum class TEnd { Exited, Signalled, TimedOut, Cancelled, NotStarted } end = TEnd::NotStarted;
    int code = 0;  // the exit status, or the signal
    std::string output;
    std::string errors;
};

class TVerifier {
public:
    // `workFolder` is a private folder of the server's for the temporary replay files.
    TVerifier(std::string program, TVerifierLimits limits, std::string workFolder);

    // The verifier's own version ("1.0.0" from "vorrakai 1.0.0"), asked once at start.
    bool AskVersion(std::string& version, std::string& error) const;
    // Plays `replay` again in a child and judges its answer. `expectedVersion` is the
    // verifier's version as asked at start. Setting `cancel` kills the child and gives a
    // cancelled verdict.
    TVerdict Check(std::span<const std::uint8_t> replay, const std::string& expectedVersion,
                   const std::atomic<bool>& cancel) const;

    const std::string& Program() const { return program_; }

private:
    TChildRun Run(const std::vector<std::string>& arguments, const std::atomic<bool>* cancel) const;

    std::string program_;
    TVerifierLimits limits_;
    std::string workFolder_;
};

// The verdict for a child's run of `--verify-replay --format json` (for tests too).
TVerdict JudgeVerifierRun(const TChildRun& run, const std::string& expectedVersion, int wallSeconds);

// The folder of the running program ("/usr/games" for /usr/games/vorrakai-scores).
std::string ProgramFolder();
