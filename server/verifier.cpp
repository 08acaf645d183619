// Running the verifier in a child process and reading its one line of JSON.
#include "server/verifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/names.h"

namespace {

// Both caps limit what is kept, not what is read: Run goes on draining a pipe past its cap and
// drops the rest, so a talkative child never blocks on a full pipe.
constexpr std::size_t kMostOutputBytes = 64 * 1024;  // the verifier prints one short line
constexpr std::size_t kMostErrorBytes = 4 * 1024;

// Owns one descriptor and closes it on every way out of a function. Copying is forbidden because
// two owners would close the same number twice. Close sets fd to -1, so Run can close an end early
// and the destructor then does nothing.
struct TFd {
    int fd = -1;
    TFd() = default;
    explicit TFd(int value) : fd(value) {}
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    ~TFd() { Close(); }
    void Close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

// A write may take only part of the bytes, so it repeats from where the last one stopped. A write
// of 0 bytes counts as a failure, or the loop could spin for ever. An empty buffer succeeds
// without a call.
bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Without a newline, find gives npos and substr takes the whole text. The cut at 200 bytes keeps
// the child's words short in a reason or an error.
std::string FirstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    if (line.size() > 200) line.resize(200);
    return line;
}

// sigabbrev_np gives null for a number it does not know, and then only the number is shown. Signal
// 11 reads "signal 11, SIGSEGV".
std::string SignalName(int signal) {
    const char* name = sigabbrev_np(signal);
    return name ? "signal " + std::to_string(signal) + ", SIG" + name : "signal " + std::to_string(signal);
}

}  // namespace

// The program and the work folder should be absolute paths: the child changes into the folder
// before execve, which searches no PATH, and before the verifier opens the replay by its path.
TVerifier::TVerifier(std::string program, TVerifierLimits limits, std::string workFolder)
    : program_(std::move(program)), limits_(limits), workFolder_(std::move(workFolder)) {}

// Starts the program, gathers its output under the limits and always waits for it before
// returning. The end stays NotStarted when a pipe, /dev/null or the fork fails. A child that fails
// before it becomes the program exits with 127 instead.
TChildRun TVerifier::Run(const std::vector<std::string>& words, const std::atomic<bool>* cancel) const {
    TChildRun run;
    int outPipe[2], errPipe[2];
    // O_CLOEXEC keeps these ends out of programs that other threads start meanwhile; a stray write
    // end would hold back the end of file awaited below. The copies dup2 makes on 0, 1 and 2 do
    // not carry the flag, so the verifier keeps those.
    if (::pipe2(outPipe, O_CLOEXEC) != 0) return run;
    TFd outRead(outPipe[0]), outWrite(outPipe[1]);
    if (::pipe2(errPipe, O_CLOEXEC) != 0) return run;
    TFd errRead(errPipe[0]), errWrite(errPipe[1]);
    TFd nothing(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (nothing.fd < 0) return run;

    // Everything the child needs is made before the fork: after it, in a threaded
    // program, the child may only make system calls until it becomes the verifier.
    std::vector<const char*> arguments = {program_.c_str()};
    for (const std::string& word : words) arguments.push_back(word.c_str());
    arguments.push_back(nullptr);
    // A clean environment: the verifier needs none of the server's, and is told there is
    // no sound device to look for.
    const char* environment[] = {"PATH=/usr/local/bin:/usr/bin:/bin", "LC_ALL=C", "SDL_AUDIODRIVER=dummy",
                                 "SDL_VIDEODRIVER=dummy", nullptr};
    // The soft limit sends SIGXCPU, which JudgeVerifierRun recognises; the hard one, a second
    // later, kills a child that ignores it. With cpuSeconds 60 that is SIGXCPU at 60 s and SIGKILL
    // at 61 s.
    const rlimit cpu{static_cast<rlim_t>(limits_.cpuSeconds), static_cast<rlim_t>(limits_.cpuSeconds + 1)};
    const rlimit memory{static_cast<rlim_t>(limits_.memoryBytes), static_cast<rlim_t>(limits_.memoryBytes)};
    const rlimit noCore{0, 0};
    const pid_t parent = ::getpid();
    const char* folder = workFolder_.c_str();

    const pid_t child = ::fork();
    if (child < 0) return run;
    if (child == 0) {
        // It dies with the server, leads a process group of its own (so whatever it
        // starts is killed with it), and keeps none of the server's descriptors.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the server died between the fork and prctl, no death signal will come any more. The
        // changed parent shows it, which is why the server's pid was taken before the fork.
        if (::getppid() != parent) ::_exit(127);
        ::setpgid(0, 0);
        // Blocked and ignored signals are inherited through execve, so both are reset here;
        // otherwise the verifier would run with whatever this server thread had set.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        ::dup2(nothing.fd, 0);
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        ::close_range(3, ~0u, 0);
        ::setrlimit(RLIMIT_CPU, &cpu);
        // A memoryBytes of 0 means no limit on the address space.
        if (limits_.memoryBytes > 0) ::setrlimit(RLIMIT_AS, &memory);
        ::setrlimit(RLIMIT_CORE, &noCore);
        if (::chdir(folder) != 0) ::_exit(127);
        ::execve(arguments[0], const_cast<char* const*>(arguments.data()), const_cast<char* const*>(environment));
        ::_exit(127);
    }
    ::setpgid(child, child);  // also here, so the group exists whichever runs first
    // The server's own copies of the write ends must go, or the pipes would never reach end of
    // file and the loop would run until the deadline.
    outWrite.Close();
    errWrite.Close();
    // A pidfd turns readable when the child ends, so one poll can wait for the output and the exit
    // together.
    TFd exited(static_cast<int>(::syscall(SYS_pidfd_open, child, 0)));

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits_.wallSeconds);
    bool outOpen = true, errOpen = true, gone = false, timedOut = false, cancelled = false;
    char buffer[4096];
    // Done only when both pipes are at their end and the child has exited: output may still lie in
    // a pipe after the exit, and a child may close its output and run on.
    while (outOpen || errOpen || !gone) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // If the child has already ended, only leftover output is given up and its own exit status
        // stands; it is no timeout.
        if (left.count() <= 0) {
            timedOut = !gone;
            break;
        }
        if (cancel && cancel->load()) {
            cancelled = true;
            break;
        }
        // poll skips entries with fd -1 and leaves their revents at 0, so closed pipes drop out.
        // The wait is at most 100 ms, because nothing wakes poll when `cancel` is set or when
        // there is no pidfd.
        pollfd watched[3] = {{outOpen ? outRead.fd : -1, POLLIN, 0},
                             {errOpen ? errRead.fd : -1, POLLIN, 0},
                             {gone ? -1 : exited.fd, POLLIN, 0}};
        const int ready = ::poll(watched, 3, static_cast<int>(std::min<long long>(left.count(), 100)));
        if (ready < 0 && errno != EINTR) break;
        if (exited.fd < 0 && !gone) {
            // No pidfd (an old kernel): look for the end now and then.
            int status = 0;
            if (::waitpid(child, &status, WNOHANG) == child) {
                gone = true;
                run.end = WIFSIGNALED(status) ? TChildRun::TEnd::Signalled : TChildRun::TEnd::Exited;
                run.code = WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status);
            }
        }
        for (int index = 0; index < 2; ++index) {
            if (!(watched[index].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t got = ::read(watched[index].fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            std::string& kept = index == 0 ? run.output : run.errors;
            const std::size_t most = index == 0 ? kMostOutputBytes : kMostErrorBytes;
            if (got <= 0) {
                (index == 0 ? outOpen : errOpen) = false;
            } else if (kept.size() < most) {
                // Takes only what still fits: with 4000 bytes of errors kept and 300 read, 96 are
                // added to reach 4096.
                kept.append(buffer, std::min(static_cast<std::size_t>(got), most - kept.size()));
            }
        }
        if (!gone && exited.fd >= 0 && (watched[2].revents & POLLIN)) gone = true;
        // The child is gone but something it started still holds its output open: end it.
        if (gone && (outOpen || errOpen)) ::kill(-child, SIGKILL);
    }
    ::kill(-child, SIGKILL);
    if (timedOut || cancelled) ::kill(child, SIGKILL);
    int status = 0;
    // NotStarted here means that the status has not been collected yet. The WNOHANG branch above
    // may already have done so, and a child can be waited for only once.
    if (run.end == TChildRun::TEnd::NotStarted) {
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        run.end = WIFSIGNALED(status) ? TChildRun::TEnd::Signalled : TChildRun::TEnd::Exited;
        run.code = WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status);
    }
    // Set last, because the SIGKILL sent above would otherwise be reported as a crash.
    if (timedOut) run.end = TChildRun::TEnd::TimedOut;
    if (cancelled) run.end = TChildRun::TEnd::Cancelled;
    return run;
}

// Accepts only exit status 0 and a first line that starts with the prefix and has something after
// it: "vorrakai 1.4.2" gives "1.4.2".
bool TVerifier::AskVersion(std::string& version, std::string& error) const {
    const TChildRun run = Run({"--version"}, nullptr);
    const std::string line = FirstLine(run.output);
    const std::string prefix = "vorrakai ";
    if (run.end != TChildRun::TEnd::Exited || run.code != 0 || line.rfind(prefix, 0) != 0 ||
        line.size() == prefix.size()) {
        error = "the verifier " + program_ + " does not answer --version as the game does";
        if (run.end == TChildRun::TEnd::Exited && run.code == 127) error += " (it cannot be started)";
        if (!line.empty()) error += ": '" + line + "'";
        return false;
    }
    version = line.substr(prefix.size());
    return true;
}

TVerdict TVerifier::Check(std::span<const std::uint8_t> replay, const std::string& expectedVersion,
                          const std::atomic<bool>& cancel) const {
    const auto started = std::chrono::steady_clock::now();
    TVerdict verdict;
    std::string path = workFolder_ + "/replay-XXXXXX";
    // mkostemp writes the real name over the X's inside `path`, so the same string then serves for
    // the command line and for unlink.
    TFd file(::mkostemp(path.data(), O_CLOEXEC));
    if (file.fd < 0 || !WriteAll(file.fd, replay.data(), replay.size())) {
        verdict.reason = "the server could not write the replay for its verifier";
        if (file.fd >= 0) ::unlink(path.c_str());
        return verdict;
    }
    file.Close();
    const TChildRun run = Run({"--verify-replay", path, "--format", "json"}, &cancel);
    ::unlink(path.c_str());
    // This replaces the whole verdict, so the time taken is filled in afterwards.
    verdict = JudgeVerifierRun(run, expectedVersion, limits_.wallSeconds);
    verdict.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return verdict;
}

// Turns a finished run into a verdict without touching the system. Each check returns with its own
// reason, and only an answer that passes them all is listed, so the order decides which reason is
// given.
TVerdict JudgeVerifierRun(const TChildRun& run, const std::string& expectedVersion, int wallSeconds) {
    TVerdict verdict;
    switch (run.end) {
        case TChildRun::TEnd::NotStarted: verdict.reason = "the verifier could not be started"; return verdict;
        case TChildRun::TEnd::Cancelled:
            verdict.cancelled = true;
            verdict.reason = "the server stopped during the check";
            return verdict;
        case TChildRun::TEnd::TimedOut:
            verdict.reason = "the verifier took longer than " + std::to_string(wallSeconds) + " s";
            return verdict;
        case TChildRun::TEnd::Signalled:
            verdict.reason = run.code == SIGXCPU ? "the verifier ran out of CPU time"
                                                 : "the verifier crashed (" + SignalName(run.code) + ")";
            return verdict;
        case TChildRun::TEnd::Exited: break;
    }
    if (run.code != 0 && run.code != 1 && run.code != 2) {
        verdict.reason = "the verifier failed (exit status " + std::to_string(run.code) + ")";
        return verdict;
    }
    // With exceptions off, bad JSON gives a discarded value instead of throwing. Output cut at the
    // cap ends here too.
    const nlohmann::json answer = nlohmann::json::parse(run.output, nullptr, false);
    if (answer.is_discarded() || !answer.is_object() || !answer.contains("verdict") || !answer["verdict"].is_string()) {
        const std::string line = FirstLine(run.output.empty() ? run.errors : run.output);
        verdict.reason = "the verifier gave no answer it is known to give" + (line.empty() ? "" : ": '" + line + "'");
        return verdict;
    }
    // A missing key or one that is not a string gives an empty text, so odd answers never throw.
    auto text = [&](const char* key) {
        const auto found = answer.find(key);
        return found != answer.end() && found->is_string() ? found->get<std::string>() : std::string();
    };
    const std::string said = text("verdict");
    const std::string reason = FirstLine(text("reason"));
    // Versions are digits and dots; anything else from the verifier is not shown.
    verdict.version = text("version");
    if (verdict.version.size() > 32) verdict.version.clear();
    if (verdict.version.find_first_not_of("0123456789.") != std::string::npos) verdict.version.clear();
    if (run.code == 2 || said == "unreadable") {
        verdict.reason = reason.empty() ? "the verifier cannot read the replay" : reason;
        return verdict;
    }
    const std::string verifierVersion = text("verifierVersion");
    // Versions are compared before the result, so a replay that names 1.3.0 on a server checking
    // 1.4.0 is refused for its version, even if it also played out differently.
    if (!verdict.version.empty() && verdict.version != expectedVersion) {
        verdict.reason = "recorded by version " + verdict.version + "; this server checks " + expectedVersion;
        return verdict;
    }
    if (verifierVersion != expectedVersion) {
        verdict.reason = "the verifier is version '" + FirstLine(verifierVersion) + "', not " + expectedVersion;
        return verdict;
    }
    if (run.code == 1 || said == "different") {
        verdict.reason = reason.empty() ? "the replay does not reach what it recorded" : reason;
        // Exit status 1 and "different" must come together; status 0 with "different", or 1 with
        // "same", replaces the reason.
        if (run.code != 1 || said != "different") verdict.reason = "the verifier's answer contradicts itself";
        return verdict;
    }
    const auto score = answer.find("score");
    const auto frames = answer.find("frames");
    // The exit status can only be 0 by now. The score may be negative but the frames may not, and
    // a number written as 12.0 is not an integer here.
    if (said != "same" || score == answer.end() || !score->is_number_integer() || frames == answer.end() ||
        !frames->is_number_integer() || frames->get<std::int64_t>() < 0) {
        verdict.reason = "the verifier's answer contradicts itself";
        return verdict;
    }
    verdict.listed = true;
    verdict.score = score->get<std::int64_t>();
    verdict.frames = frames->get<std::int64_t>();
    verdict.name = FilterName(text("name"));
    return verdict;
}

std::string ProgramFolder() {
    std::vector<char> buffer(4096);
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0) return ".";
    std::string path(buffer.data(), static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    // Keeps at least one character, so a program directly in the root gives "/" and not an empty
    // path; "/opt/game/server" gives "/opt/game".
    return slash == std::string::npos ? "." : path.substr(0, std::max<std::size_t>(slash, 1));
}
