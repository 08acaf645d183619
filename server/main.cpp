// vorrakai-scores: the score server. Starts the store, the verification workers and the
// HTTP server, then waits for SIGTERM or Ctrl+C, after which it finishes the answers in
// flight and leaves the pending checks in the database for the next start.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "server/api.h"
#include "server/http_server.h"
#include "server/metrics.h"
#include "server/options.h"
#include "server/store.h"
#include "server/verifier.h"
#include "server/web_page.h"
#include "server/workers.h"
#include "vorrakai_version.h"

namespace {

int Fail(const std::string& line) {
    std::fprintf(stderr, "vorrakai-scores: %s\n", line.c_str());
    return 1;
}

// A private folder for the replays handed to the verifier, removed at the end.
struct TWorkFolder {
    std::string path;
    bool Make() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/vorrakai-scores-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) return false;
        path = pattern;
        return true;
    }
    ~TWorkFolder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace

int main(int argc, char** argv) {
    const TServerCommandLine commandLine = ParseServerCommandLine(argc, argv);
    switch (commandLine.action) {
        case TServerAction::ShowHelp: std::fputs(ServerHelpText().c_str(), stdout); return 0;
        case TServerAction::ShowVersion: std::printf("vorrakai-scores %s\n", VORRAKAI_VERSION); return 0;
        case TServerAction::Refuse: std::fprintf(stderr, "%s\n", commandLine.error.c_str()); return 2;
        case TServerAction::Serve: break;
    }
    const TServerOptions& options = commandLine.options;

    // SIGTERM and SIGINT are waited for by the main thread alone (every thread made later
    // inherits the mask); a client that hangs up is an error on its socket, not a signal.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    TWorkFolder workFolder;
    if (!workFolder.Make()) return Fail("cannot make a private temporary folder (TMPDIR or /tmp)");
    // The verifier runs in the private folder: a path given relative to here is made whole.
    std::error_code ignored;
    const std::string program = options.verifier.empty()
                                    ? ProgramFolder() + "/vorrakai"
                                    : std::filesystem::absolute(options.verifier, ignored).string();
    TVerifierLimits limits;
    limits.cpuSeconds = options.verifyCpuSeconds;
    limits.wallSeconds = options.verifyWallSeconds;
    limits.memoryBytes = options.verifyMemoryBytes;
    const TVerifier verifier(program, limits, workFolder.path);
    std::string version, error;
    if (!verifier.AskVersion(version, error)) return Fail(error);

    std::unique_ptr<TScoreStore> store = OpenScoreStore(options.database, error);
    if (!store) return Fail(error);

    TMetrics metrics;
    const int workers =
        options.workers > 0 ? options.workers : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const int leaseSeconds = options.leaseSeconds > 0 ? options.leaseSeconds : options.verifyWallSeconds + 30;
    TVerificationWorkers verification(*store, verifier, metrics, version, leaseSeconds);

    THttpLimits httpLimits;
    httpLimits.connections = options.connections;
    httpLimits.requestSeconds = options.requestSeconds;
    httpLimits.idleSeconds = options.idleSeconds;
    TGuardedServer server(httpLimits);
    server.onTurnedAway = [&metrics] { metrics.CountRequest(503); };
    TApiSettings settings;
    settings.verifierVersion = version;
    settings.submissionsPerMinute = options.submissionsPerMinute;
    settings.behindProxy = options.behindProxy;
    TScoreApi api(*store, metrics, settings, [&verification] { verification.Wake(); });
    api.Register(server);
    if (!options.webFolder.empty()) {
        std::string error;
        if (!ServeWebPage(server, options.webFolder, error)) return Fail(error);
    }
    server.set_read_timeout(options.requestSeconds);
    server.set_write_timeout(options.requestSeconds);
    server.set_keep_alive_timeout(options.idleSeconds);

    int port = options.listenPort;
    if (port == 0) {
        port = server.bind_to_any_port(options.listenHost);
        if (port < 0) return Fail("cannot listen on " + options.listenHost);
    } else if (!server.bind_to_port(options.listenHost, port)) {
        return Fail("cannot listen on " + options.listenHost + ":" + std::to_string(port) +
                    " (in use, or not an address of this machine)");
    }
    server.WidenBacklog(512);
    verification.Start(workers);
    std::atomic<bool> listenEnded{false};
    std::thread listening([&server, &listenEnded] {
        server.listen_after_bind();
        listenEnded = true;
    });
    // The server can only be stopped once it listens: a SIGTERM from the first moment waits
    // (blocked, pending) until then.
    while (!server.is_running() && !listenEnded) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool postgres = options.database.find("://") != std::string::npos;
    LogLine("listening on http://" +
            (options.listenHost.find(':') != std::string::npos ? "[" + options.listenHost + "]" : options.listenHost) +
            ":" + std::to_string(port) + "/ with " +
            (postgres ? "a PostgreSQL database" : "database " + options.database) + ", verifier " + program +
            " (version " + version + "), " + std::to_string(workers) + " workers");

    int signal = 0;
    while (sigwait(&stopSignals, &signal) != 0) {
    }
    LogLine(std::string("stopping on ") + (signal == SIGTERM ? "SIGTERM" : "SIGINT") +
            ": finishing the answers in flight");
    server.stop();
    listening.join();
    verification.Stop();
    LogLine("stopped");
    return 0;
}
