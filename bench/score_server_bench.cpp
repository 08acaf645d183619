// The score server's figures on this machine (docs/performance.md):
//
//   - the table's latency, p50 and p99 over the loopback, at 100,000 listed entries, for the
//     first page and for pages anywhere in the table, on SQLite and on PostgreSQL;
//   - submissions accepted per second (distinct replays from four clients at once, one
//     worker verifying with the real game meanwhile);
//   - verifications per core-hour of 3-minute games: the CPU time of the game's
//     --verify-replay on the recorded fixtures, as start-up plus a cost per frame, taken to
//     10,800 frames.
//
//   score_server_bench SCORES GAME SOURCE_DIR [POSTGRESQL_ADDRESS]
//
// The PostgreSQL figures need an address of an empty database (bench/score_server.sh starts
// one of its own and passes it).
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include "records/replay_file.h"

namespace {

using TClock = std::chrono::steady_clock;

// A score server run as a child process for as long as the object lives. The constructor returns
// once the port is known, or with port 0 when none was announced in time.
struct TServerProcess {
    pid_t pid = -1;
    int port = 0;
    std::string log;

    TServerProcess(const std::string& scores, const std::string& folder, std::vector<std::string> arguments) {
        log = folder + "/server.log";
        // Port 0 has the system pick a free port; the real one is read back from the log. The
        // program's path goes in front because it becomes argv[0].
        arguments.insert(arguments.begin(), {scores, "--listen", "127.0.0.1:0"});
        // These pointers refer into the strings of `arguments`, so they are taken only after the
        // insert, which may move the strings. execv needs the closing null.
        std::vector<char*> argv;
        for (std::string& word : arguments) argv.push_back(word.data());
        argv.push_back(nullptr);
        pid = ::fork();
        if (pid == 0) {
            const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, 2);
            // The folder changes before execv, so a relative program path would be looked up in
            // `folder`. _exit leaves the child without flushing the output buffers it inherited
            // from the parent.
            if (::chdir(folder.c_str()) != 0) ::_exit(127);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        // 600 tries of 50 ms wait about 30 seconds at most.
        for (int tries = 0; tries < 600 && port == 0; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::ifstream in(log);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const std::size_t at = text.find("listening on http://127.0.0.1:");
            // 30 is the length of the text searched for, so atoi starts at the first digit of the
            // port; the two must change together.
            if (at != std::string::npos) port = std::atoi(text.c_str() + at + 30);
        }
    }
    // Waiting for the exit means the server no longer runs when the next step uses its database.
    // It also books the child's CPU time before VerifyCpuSeconds takes its first reading.
    ~TServerProcess() {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
};

// 100,000 listed entries with scores spread as players' are, written straight into the
// database the server made (one statement), so the table is read as the server keeps it.
constexpr int kEntries = 100000;
// 7919 shares no factor with 50000, so each score from 0 to 49,999 occurs exactly twice; i = 7
// gives 55,433 % 50,000 = 5,433. The 100000 written here must agree with kEntries.
constexpr const char* kFill =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
    "INSERT INTO submissions (id, seq, status, score, frames, name, version, submitted_ms, verified_ms, listed_seq) "
    "SELECT printf('%064x', i), i, 'listed', (i * 7919) % 50000, 10800, 'PLAYER ' || i, '1.0.0', i, i, i FROM n";
// Makes the same ids and scores as kFill. The product i * 7919 is a 32-bit integer here:
// 791,900,000 at the last row, but too large from about 271,000 rows on.
constexpr const char* kFillPostgres =
    "INSERT INTO submissions (id, status, score, frames, name, version, submitted_ms, verified_ms, listed_seq) "
    "SELECT lpad(to_hex(i), 64, '0'), 'listed', (i * 7919) % 50000, 10800, 'PLAYER ' || i, '1.0.0', i, i, i "
    "FROM generate_series(1, 100000) AS i";

// Sorts the caller's list in place and needs at least one value. With 2000 values the p50 is
// element 1000 and the p99 element 1980.
void Percentiles(const char* what, std::vector<double>& ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("  %-44s p50 %.2f ms, p99 %.2f ms, max %.2f ms (%zu requests)\n", what, ms[ms.size() / 2],
                ms[ms.size() * 99 / 100], ms.back(), ms.size());
}

void TableLatency(const std::string& scores, const std::string& game, const std::string& folder,
                  const std::string& database, bool postgres) {
    {
        // The server makes the schema; then the entries go in beside it.
        TServerProcess server(scores, folder, {"--database", database, "--verifier", game});
        if (server.port == 0) {
            std::printf("  the server did not start: see %s\n", server.log.c_str());
            return;
        }
    }
    // The first server has stopped at the end of its block, so the fill has the database to itself
    // and the second server starts on the full table.
    if (postgres) {
        PGconn* connection = PQconnectdb(database.c_str());
        PQclear(PQexec(connection, kFillPostgres));
        // Rows written directly do not pass through the server, so the stored count is set by
        // hand; `measure` accepts only replies with this total.
        PQclear(PQexec(connection, "UPDATE table_state SET listed = 100000"));
        PQclear(PQexec(connection, "VACUUM ANALYZE submissions"));
        PQfinish(connection);
    } else {
        sqlite3* db = nullptr;
        sqlite3_open(database.c_str(), &db);
        // One transaction makes the rows and their count appear together, with a single commit for
        // all 100,000.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_exec(db, kFill, nullptr, nullptr, nullptr);
        sqlite3_exec(db, "UPDATE table_state SET listed = 100000", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    TServerProcess server(scores, folder, {"--database", database, "--verifier", game});
    // One connection serves all the requests, so connecting is not part of each time.
    httplib::Client client("127.0.0.1", server.port);
    client.set_keep_alive(true);
    // A fixed seed asks for the same sequence of pages in every run.
    std::mt19937 random(7);
    // Makes 2200 requests one after another and keeps the last 2000 times. The first wrong answer
    // abandons the measurement, so no percentiles are printed for it.
    auto measure = [&](const char* what, auto offsetFor) {
        std::vector<double> ms;
        for (int request = 0; request < 2200; ++request) {
            const std::string path = "/api/v1/table?limit=100&offset=" + std::to_string(offsetFor());
            const auto started = TClock::now();
            auto result = client.Get(path.c_str());
            const double took = std::chrono::duration<double, std::milli>(TClock::now() - started).count();
            if (!result || result->status != 200 || result->body.find("\"total\":100000") == std::string::npos) {
                std::printf("  %s: a wrong answer\n", what);
                return;
            }
            if (request >= 200) ms.push_back(took);  // the first ones warm the caches
        }
        Percentiles(what, ms);
        std::fflush(stdout);
    };
    measure("first page (limit 100)", [] { return 0; });
    // Offsets run from 0 to 99,899, so a full page of 100 entries is always left.
    measure("a page anywhere (limit 100, random offset)", [&] { return random() % (kEntries - 100); });
    measure("the top ten", [] { return 0; });
}

void Submissions(const std::string& scores, const std::string& game, const std::string& source,
                 const std::string& folder) {
    TServerProcess server(scores, folder,
                          {"--database", folder + "/submissions.db", "--verifier", game, "--workers", "1",
                           "--submissions-per-minute", "1000000"});
    TReplay replay;
    std::string error;
    ReadReplayFile(source + "/tests/replays/keyboard.replay", replay, error);
    constexpr int kCount = 2000;
    std::vector<std::string> bodies;
    // A different name makes each body distinct while the game in it stays the same. Encoding them
    // all beforehand keeps that work out of the timing.
    for (int number = 0; number < kCount; ++number) {
        replay.name = "PLAYER " + std::to_string(number);
        const std::vector<std::uint8_t> bytes = EncodeReplay(replay);
        bodies.emplace_back(bytes.begin(), bytes.end());
    }
    std::atomic<int> next{0}, accepted{0};
    const auto started = TClock::now();
    std::vector<std::thread> clients;
    for (int thread = 0; thread < 4; ++thread) {
        clients.emplace_back([&] {
            httplib::Client client("127.0.0.1", server.port);
            client.set_keep_alive(true);
            // The atomic increment gives each number to one thread only; a thread stops when it
            // draws 2000 or more.
            for (int number; (number = next++) < kCount;) {
                auto result = client.Post("/api/v1/replays", bodies[number], "application/octet-stream");
                // 202 means taken in for later processing, so the rate counts acceptance and not
                // finished verification.
                if (result && result->status == 202) ++accepted;
            }
        });
    }
    // The clock is read only after every client has finished, and the threads use local variables
    // of this function by reference.
    for (std::thread& client : clients) client.join();
    const double seconds = std::chrono::duration<double>(TClock::now() - started).count();
    std::printf("  %d of %d accepted in %.2f s: %.0f submissions accepted per second (%.0f KB each)\n", accepted.load(),
                kCount, seconds, accepted / seconds, bodies[0].size() / 1024.0);
}

// The CPU time (user and system) of one --verify-replay run of `file`, and its frames.
double VerifyCpuSeconds(const std::string& game, const std::string& file, long& frames) {
    // RUSAGE_CHILDREN adds up the children already waited for, so the difference belongs to this
    // run, including the shell popen starts. The second reading must follow pclose, which does the
    // waiting.
    rusage before{}, after{};
    ::getrusage(RUSAGE_CHILDREN, &before);
    const std::string command = "'" + game + "' --verify-replay '" + file + "' 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    char line[256] = {};
    if (!std::fgets(line, sizeof line, pipe)) line[0] = '\0';
    ::pclose(pipe);
    ::getrusage(RUSAGE_CHILDREN, &after);
    long long score = 0;
    frames = 0;
    // When the line does not match, `frames` stays 0. The score is read only to get past it.
    std::sscanf(line, "score %lld in %ld frames", &score, &frames);
    auto seconds = [](const rusage& usage) {
        return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    return seconds(after) - seconds(before);
}

// Fits a straight line, start-up plus a cost per frame, through two recorded games. Their frame
// counts must differ, or the slope divides by zero.
void Verifications(const std::string& game, const std::string& source) {
    struct TPoint {
        long frames;
        double cpu;
    };
    std::vector<TPoint> points;
    for (const char* name : {"keyboard.replay", "pad.replay"}) {
        const std::string file = source + "/tests/replays/" + name;
        // Other work on the machine tends to add time, so the smallest of five runs is the least
        // disturbed one.
        double best = 1e9;
        long frames = 0;
        for (int run = 0; run < 5; ++run) best = std::min(best, VerifyCpuSeconds(game, file, frames));
        std::printf("  %-16s %6ld frames: %.3f s of CPU (the best of 5)\n", name, frames, best);
        points.push_back({frames, best});
    }
    // Say 1,000 frames take 0.10 s and 3,000 take 0.14 s: that is 20 us per frame and 0.08 s of
    // start-up. A game of 10,800 frames then takes 0.08 + 0.216 = 0.296 s, about 12,160 per
    // core-hour.
    const double perFrame = (points[1].cpu - points[0].cpu) / static_cast<double>(points[1].frames - points[0].frames);
    const double startUp = points[0].cpu - perFrame * static_cast<double>(points[0].frames);
    const double threeMinutes = startUp + perFrame * 10800;
    std::printf(
        "  start-up %.3f s, %.1f us per frame: a 3-minute game (10,800 frames) takes %.3f s of CPU,\n"
        "  %.0f verifications per core-hour\n",
        startUp, perFrame * 1e6, threeMinutes, 3600 / threeMinutes);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: score_server_bench SCORES GAME SOURCE_DIR [POSTGRESQL_ADDRESS]\n");
        return 2;
    }
    const std::string scores = argv[1], game = argv[2], source = argv[3];
    // mkdtemp writes the chosen name over the X's, so from here on `pattern` is the real folder,
    // which holds the server log and the SQLite databases.
    std::string pattern = "/tmp/vorrakai-score-bench-XXXXXX";
    if (!::mkdtemp(pattern.data())) return 1;
    std::printf("The table at %d entries, over the loopback:\n SQLite\n", kEntries);
    TableLatency(scores, game, pattern, pattern + "/table.db", false);
    if (argc > 4) {
        std::printf(" PostgreSQL\n");
        TableLatency(scores, game, pattern, argv[4], true);
    }
    std::printf("Submissions:\n");
    Submissions(scores, game, source, pattern);
    std::printf("Verifications:\n");
    Verifications(game, source);
    std::error_code ignored;
    // Each server ended with the function that started it, so none still uses the folder. The
    // error code keeps a failed removal from throwing after the figures are printed.
    std::filesystem::remove_all(pattern, ignored);
    return 0;
}
