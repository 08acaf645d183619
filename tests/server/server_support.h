// What the score server's tests share: the programs under test, a server process started
// and stopped by a test, a PostgreSQL of the test's own, and small HTTP helpers.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace server_test {

using nlohmann::json;

// A folder of the test's own, removed at its end.
struct TScratch {
    std::string path;
    TScratch();
    ~TScratch();
    TScratch(const TScratch&) = delete;
};

std::vector<std::uint8_t> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::string Fixture(const std::string& name);  // tests/replays/NAME
// Runs replay_craft with the arguments; true when it succeeded.
bool Craft(const std::vector<std::string>& arguments);
// A script that starts the verifier double in `mode`, logging to `log` (none when empty).
std::string VerifierDouble(const std::string& folder, const std::string& mode, const std::string& log = "");
// The game's version, as --version says it.
std::string GameVersion();

// Waits up to `bound` for `ready` to hold, looking every 50 ms.
bool WaitFor(const std::function<bool()>& ready, std::chrono::milliseconds bound = std::chrono::seconds(60));

// One run of vorrakai-scores on a port of its choosing, its log kept.
class TServer {
public:
    TServer(const std::string& folder, const std::vector<std::string>& arguments);
    ~TServer();
    bool Started() const { return port_ > 0; }
    int Port() const { return port_; }
    std::string Log() const;
    // SIGTERM, then waits for the end; the exit status (or -1).
    int Terminate(std::chrono::seconds bound = std::chrono::seconds(30));
    void Kill();  // kill -9
    bool Running();

private:
    pid_t pid_ = -1;
    int port_ = 0;
    int exitStatus_ = -1;
    std::thread reader_;
    mutable std::mutex mutex_;
    std::string log_;
};

// An HTTP answer: status 0 when the connection failed.
struct TAnswer {
    int status = 0;
    std::string body;
    std::string retryAfter;
    json Json() const { return json::parse(body, nullptr, false); }
};
TAnswer Get(int port, const std::string& path);
TAnswer Post(int port, const std::string& path, const std::vector<std::uint8_t>& body);

// A PostgreSQL of the test's own: initdb into a scratch folder and pg_ctl on a private Unix
// socket, as an ordinary user (nobody when the test runs as root), stopped at the end.
class TPostgres {
public:
    // Started on first use, once per test program; null (with the reason) when it cannot be.
    static TPostgres* Get(std::string& why);
    // A new, empty database; its address for --database.
    std::string NewDatabase();
    ~TPostgres();

private:
    std::string folder_, socket_;
    int databases_ = 0;
    bool started_ = false;
};

}  // namespace server_test
