// The score server's command line: where it listens, where it keeps its data, which
// program checks the replays, and the limits it holds clients and verifiers to. Every
// option has a default that runs a server for one small machine.
#pragma once

#include <cstdint>
#include <string>

struct TServerOptions {
    std::string listenHost = "127.0.0.1";
    int listenPort = 8080;                       // 0: any free port, printed at start
    std::string database = "scores.db";          // a SQLite file, or a postgresql:// address
    std::string verifier;                        // empty: the game installed beside the server
    int workers = 0;                             // verifications at once; 0: one per core
    int connections = 64;                        // connections served at once (threads)
    int verifyCpuSeconds = 60;                   // a verifier's CPU time
    int verifyWallSeconds = 60;                  // a verifier's time on the clock, then it is killed
    std::int64_t verifyMemoryBytes = 1ll << 30;  // a verifier's address space; 0: no limit
    int leaseSeconds = 0;                        // a claim's lease; 0: the wall time and 30 s more
    int requestSeconds = 10;                     // one request, head and body, from its first byte
    int idleSeconds = 5;                         // a kept-alive connection waiting for its next request
    int submissionsPerMinute = 10;               // from one address, with a burst of twice as many
    bool behindProxy = false;                    // take the client's address from X-Forwarded-For
    std::string webFolder;                       // the browser build to serve at /, "" none
};

enum class TServerAction { Serve, ShowHelp, ShowVersion, Refuse };

struct TServerCommandLine {
    TServerAction action = TServerAction::Serve;
    TServerOptions options;
    std::string error;  // for Refuse: one line
};

TServerCommandLine ParseServerCommandLine(int argc, const char* const* argv);
std::string ServerHelpText();
