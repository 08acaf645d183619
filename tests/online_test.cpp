// The world's table as the game sees it: the game's own client (records/online.h, over
// platform/http.h) against a small score server of the test's own on 127.0.0.1 that
// answers as each test says, frames run until the awaited answer has come. A server of the
// player's choosing may answer anything, so most of these are the answers it should not
// send: each is bounded, filtered or ignored, and said on stderr once however often it
// comes. The rules' clock is the hand-moved one, so that a wait of ten minutes between two
// tries costs the test nothing; only the network runs on real time, waited for up to a
// generous bound.
// (Before httplib.h, which on Windows brings windows.h, whose key macros would stand in for
// the game's own key names.)
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/http.h"
#include "records/online.h"
#include "records/replay_file.h"

namespace {

namespace fs = std::filesystem;

// --- A score server that answers as the test says ---

struct TReply {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers = {};
    // Instead of the body, what the answer's stream is given by (the server's threads call it).
    std::function<bool(httplib::DataSink&)> stream = nullptr;
};

struct TRequestSeen {
    std::string method, path, query, contentType, body;
};

// Listens on 127.0.0.1 (a free port, or the one asked for) from construction to
// destruction. A route is a method and a path ("/api/v1/replays/*" takes every path below);
// anything else is answered 404. It writes to sockets the game has given up on (an answer
// cut off at its bound): that fails the write and does not end the test, since cpp-httplib's
// server ignores SIGPIPE on POSIX systems from its construction on, and Windows has no such
// signal.
class TTestServer {
public:
    using TRoute = std::function<TReply(const TRequestSeen&)>;

    explicit TTestServer(int port = 0) {
        server_.Get(".*",
                    [this](const httplib::Request& request, httplib::Response& response) { Serve(request, response); });
        server_.Post(
            ".*", [this](const httplib::Request& request, httplib::Response& response) { Serve(request, response); });
        if (port == 0) {
            port_ = server_.bind_to_any_port("127.0.0.1");
        } else if (server_.bind_to_port("127.0.0.1", port)) {
            port_ = port;
        }
        if (port_ <= 0) {
            ADD_FAILURE() << "the test server cannot listen on 127.0.0.1";
            return;
        }
        // Bound and listening already: a client that comes before the thread accepts waits
        // in the backlog. A stop before the thread runs would be lost, so the server is
        // running before anyone may stop it.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!server_.is_running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!server_.is_running()) ADD_FAILURE() << "the test server does not run";
    }
    ~TTestServer() {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    TTestServer(const TTestServer&) = delete;
    TTestServer& operator=(const TTestServer&) = delete;

    int Port() const { return port_; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    void On(const std::string& method, const std::string& path, TRoute route) {
        std::lock_guard<std::mutex> lock(mutex_);
        routes_[method + " " + path] = std::move(route);
    }
    void On(const std::string& method, const std::string& path, const TReply& reply) {
        On(method, path, [reply](const TRequestSeen&) { return reply; });
    }

    std::vector<TRequestSeen> Seen() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }
    // How many requests came with this method for this path (or, ending in '*', below it).
    int CountOf(const std::string& method, const std::string& path) const {
        int count = 0;
        for (const TRequestSeen& request : Seen()) count += request.method == method && Matches(path, request.path);
        return count;
    }

private:
    static bool Matches(const std::string& route, const std::string& path) {
        if (route.ends_with('*')) return path.starts_with(route.substr(0, route.size() - 1));
        return route == path;
    }

    void Serve(const httplib::Request& request, httplib::Response& response) {
        TRequestSeen seen{request.method, request.path, "", request.get_header_value("Content-Type"), request.body};
        for (const auto& [name, value] : request.params)
            seen.query += (seen.query.empty() ? "" : "&") + name + "=" + value;
        TRoute route;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            seen_.push_back(seen);
            for (const auto& [key, candidate] : routes_) {
                if (key.starts_with(seen.method + " ") && Matches(key.substr(seen.method.size() + 1), seen.path))
                    route = candidate;
            }
        }
        const TReply reply = route ? route(seen) : TReply{404, R"({"error":"no such thing"})", {}};
        response.status = reply.status;
        for (const auto& [name, value] : reply.headers) response.set_header(name, value);
        if (reply.stream) {
            response.set_chunked_content_provider(
                "application/json",
                [stream = reply.stream](std::size_t, httplib::DataSink& sink) { return stream(sink); });
        } else {
            response.set_content(reply.body, "application/json");
        }
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = -1;
    mutable std::mutex mutex_;
    std::map<std::string, TRoute> routes_;
    std::vector<TRequestSeen> seen_;
};

// Holds the server's answers back until it is opened (at the latest when it goes, which
// must come before the server's own end: a server waits for its answers), or for half a
// minute.
class TGate {
public:
    TGate() = default;
    ~TGate() { Open(); }
    TGate(const TGate&) = delete;
    TGate& operator=(const TGate&) = delete;

    void Open() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        wake_.notify_all();
    }
    // Waits up to `ms` for the gate to open; whether it has.
    bool WaitFor(int ms) {
        std::unique_lock<std::mutex> lock(mutex_);
        return wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool open_ = false;
};

// A port on 127.0.0.1 where nothing listens: one a server had a moment ago.
int ClosedPort() {
    const TTestServer gone;
    return gone.Port();
}

std::string Address(int port) { return "http://127.0.0.1:" + std::to_string(port); }

// --- Frames ---

// Frames, each handing requests over and taking the answers that have come, until `done`
// holds; false when it did not within a generous bound of real time.
bool FollowUntil(bool titleShown, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        FollowOnline(titleShown);
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Frames until nothing is under way and every answer has been taken: with the hand-moved
// clock standing still, whatever the client meant to ask by now it has asked.
bool FollowUntilQuiet(bool titleShown) {
    return FollowUntil(titleShown, [titleShown] {
        if (HttpBusy()) return false;
        FollowOnline(titleShown);  // takes what came just before the thread fell idle
        return !HttpBusy();
    });
}

// --- What the game sends and keeps ---

// A finished game from the fixtures, made a game of its own by its score (the outbox names
// a game by its bytes).
TReplay Game(int number) {
    static const TReplay recorded = [] {
        TReplay replay;
        std::string error;
        EXPECT_TRUE(ReadReplayFile(std::string(VORRAKAI_SOURCE_DIR) + "/tests/replays/keyboard.replay", replay, error))
            << error;
        return replay;
    }();
    TReplay game = recorded;
    game.score = 1000 + number;
    return game;
}

// A literal with its NULs.
template <std::size_t size>
std::string Bytes(const char (&literal)[size]) {
    return std::string(literal, size - 1);
}

std::string Text(const TBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::vector<std::string> OutboxFiles() {
    std::vector<std::string> names;
    if (!fs::is_directory("outbox")) return names;
    for (const auto& entry : fs::directory_iterator("outbox")) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

int LinesHolding(const std::string& printed, const std::string& words) {
    int count = 0;
    for (std::size_t at = 0; at < printed.size();) {
        const std::size_t end = std::min(printed.find('\n', at), printed.size());
        count += printed.substr(at, end - at).find(words) != std::string::npos;
        at = end + 1;
    }
    return count;
}

int LineCount(const std::string& printed) { return static_cast<int>(std::count(printed.begin(), printed.end(), '\n')); }

// An id as the server gives one: 64 hex digits.
const std::string kGameId(64, 'a');
const std::string kTaken = R"({"id":")" + kGameId + R"(","status":"pending"})";

std::string Entry(std::int64_t rank, std::int64_t score, const std::string& name) {
    return R"({"rank":)" + std::to_string(rank) + R"(,"score":)" + std::to_string(score) + R"(,"name":")" + name +
           R"("})";
}
std::string TableBody(const std::vector<std::string>& entries) {
    std::string body = R"({"entries":[)";
    for (std::size_t i = 0; i < entries.size(); ++i) body += (i ? "," : "") + entries[i];
    return body + R"(],"total":)" + std::to_string(entries.size()) + "}";
}

bool SameTable(const TWorldTable& a, const TWorldTable& b) {
    if (a.entries.size() != b.entries.size() || a.fetchedMs != b.fetchedMs) return false;
    for (std::size_t i = 0; i < a.entries.size(); ++i) {
        if (a.entries[i].rank != b.entries[i].rank || a.entries[i].score != b.entries[i].score ||
            a.entries[i].name != b.entries[i].name)
            return false;
    }
    return true;
}

std::string Describe(const TWorldTable& table) {
    std::string text = "fetched " + std::to_string(table.fetchedMs) + ":";
    for (const TWorldEntry& entry : table.entries)
        text += " [" + std::to_string(entry.rank) + " " + std::to_string(entry.score) + " '" + entry.name + "']";
    return text;
}

class OnlineTest : public testing::Test {
protected:
    void SetUp() override {
        ResetGameGlobals();
        UseManualClock(1000);
    }
    void TearDown() override {
        StopOnline();
        ResetOnline();
        UseRealClock();
    }

    // Sending to `url` from now on, as `--scores-server URL` and the next start leave it.
    void TurnOnlineOn(const std::string& url) {
        std::string reason;
        ASSERT_TRUE(ChooseScoresServer(url, reason)) << reason;
        StartOnline();
        ASSERT_TRUE(OnlineOn());
    }

    TTemporaryFolder folder_;
};

// --- The world's table from a server that answers badly ---

// The table kept from the last run, which a bad answer must leave as it was.
constexpr const char* kKeptTable = "fetched 1700000000000\r\n1 5000 KEPT ONE\r\n2 4000 KEPT TWO\r\n";

struct THostileTableCase {
    const char* what;
    std::function<TReply(const TTestServer& elsewhere)> reply;
    // Ignored: the kept table stays and one line is said. Otherwise the table taken, as
    // "RANK SCORE NAME" lines.
    bool ignored;
    std::vector<std::string> taken;
};

TEST_F(OnlineTest, HostileTableAnswersAreBoundedFilteredOrIgnored) {
    const std::string tenThousandLetters(10000, 'q');
    const std::vector<THostileTableCase> cases = {
        {"a valid table in ten megabytes",
         [](const TTestServer&) {
             return TReply{200, R"({"entries":[)" + Entry(1, 9, "BIG") + R"(],"padding":")" +
                                    std::string(10 << 20, 'x') + R"("})"};
         },
         true,
         {}},
        {"invalid JSON",
         [](const TTestServer&) {
             return TReply{200, R"({"entries":[{"rank":1,"score":)"};
         },
         true,
         {}},
        {"a web page",
         [](const TTestServer&) {
             return TReply{200, "<html><body>Welcome</body></html>"};
         },
         true,
         {}},
        {"an array",
         [](const TTestServer&) {
             return TReply{200, "[" + Entry(1, 9, "ARRAY") + "]"};
         },
         true,
         {}},
        {"entries that are not an array",
         [](const TTestServer&) {
             return TReply{200, R"({"entries":)" + Entry(1, 9, "OBJECT") + "}"};
         },
         true,
         {}},
        {"no entries",
         [](const TTestServer&) {
             return TReply{200, R"({"total":3})"};
         },
         true,
         {}},
        {"a server error",
         [](const TTestServer&) {
             return TReply{500, TableBody({Entry(1, 9, "ERROR")})};
         },
         true,
         {}},
        {"a redirect to another host",
         [](const TTestServer& elsewhere) {
             return TReply{302, "", {{"Location", elsewhere.Url() + "/api/v1/table?limit=5"}}};
         },
         true,
         {}},
        {"ranks and scores out of range or of the wrong type",
         [](const TTestServer&) {
             return TReply{
                 200,
                 TableBody({Entry(0, 9, "RANK ZERO"), Entry(-1, 9, "RANK BELOW"), Entry(2000000000, 9, "RANK HUGE"),
                            Entry(3, -1, "SCORE BELOW"), Entry(3, 2147483648, "SCORE HUGE"),
                            R"({"rank":18446744073709551615,"score":9,"name":"RANK WRAPS"})",
                            R"({"rank":3,"score":18446744073709551615,"name":"SCORE WRAPS"})",
                            R"({"rank":"3","score":9,"name":"RANK TEXT"})",
                            R"({"rank":3,"score":9.5,"name":"SCORE FRACTION"})",
                            R"({"rank":3,"score":null,"name":"SCORE NULL"})", R"({"score":9,"name":"NO RANK"})", "42",
                            R"("AN ENTRY")", "[]", Entry(7, 700, "GOOD")})};
         },
         false,
         {"7 700 GOOD"}},
        {"names with control characters, escapes, lower case and 10,000 letters",
         [tenThousandLetters](const TTestServer&) {
             return TReply{
                 200, TableBody({Entry(1, 500, R"(A\u0001B\tC\nD\u001b[31mE)"), Entry(2, 400, R"(\u0000NUL\"QUOTE\\)"),
                                 Entry(3, 300, "lower case"), Entry(4, 200, tenThousandLetters),
                                 Entry(5, 100,
                                       "\xC3\x9Cn\xC3\xAF"
                                       "code \xE2\x80\xAE"
                                       "x"),
                                 Entry(6, 50, "SIXTH")})};
         },
         false,
         {"1 500 ABCD31ME", "2 400 NULQUOTE", "3 300 LOWER CASE", "4 200 " + std::string(21, 'Q'), "5 100 NCODE X"}},
    };
    for (const THostileTableCase& test : cases) {
        SCOPED_TRACE(test.what);
        ResetGameGlobals();
        fs::remove_all("outbox");
        WriteFileBytes("world-table.txt", TBytes(kKeptTable, kKeptTable + std::strlen(kKeptTable)));
        TTestServer server, elsewhere;
        server.On("GET", "/api/v1/table", [&](const TRequestSeen&) { return test.reply(elsewhere); });
        TurnOnlineOn(server.Url());
        const TWorldTable kept = WorldTable();
        ASSERT_EQ(kept.entries.size(), 2u);

        // Asked three times, a minute apart, while the title shows.
        const std::string printed = CapturedStderr([&] {
            for (int ask = 0; ask < 3; ++ask) {
                ASSERT_TRUE(FollowUntilQuiet(true));
                AdvanceManualClock(60000);
            }
        });
        EXPECT_EQ(server.CountOf("GET", "/api/v1/table"), 3);
        EXPECT_TRUE(elsewhere.Seen().empty()) << "a redirect was followed";

        if (test.ignored) {
            EXPECT_TRUE(SameTable(WorldTable(), kept)) << Describe(WorldTable());
            EXPECT_EQ(Text(ReadFileBytes("world-table.txt")), kKeptTable);
            EXPECT_EQ(LinesHolding(printed, "world's table could not be read"), 1) << printed;
            EXPECT_EQ(LineCount(printed), 1) << printed;
        } else {
            std::vector<std::string> taken;
            for (const TWorldEntry& entry : WorldTable().entries)
                taken.push_back(std::to_string(entry.rank) + " " + std::to_string(entry.score) + " " + entry.name);
            EXPECT_EQ(taken, test.taken);
            EXPECT_NE(WorldTable().fetchedMs, kept.fetchedMs);
            EXPECT_EQ(printed, "");
        }
        StopOnline();
    }
}

// --- Sending ---

TEST_F(OnlineTest, TakenGameGoesOnceAndLeavesTheOutbox) {
    TTestServer server;
    server.On("POST", "/scores/api/v1/replays", TReply{202, kTaken});
    // A server under a path of its own, written with a slash at the end.
    TurnOnlineOn(server.Url() + "/scores/");
    QueueGameForWorld(Game(1));
    ASSERT_EQ(OutboxFiles().size(), 1u);

    // Not even the title: a game goes whatever the screen.
    ASSERT_TRUE(FollowUntil(false, [] { return OutboxFiles().empty(); }));
    ASSERT_TRUE(FollowUntilQuiet(false));
    const std::vector<TRequestSeen> seen = server.Seen();
    ASSERT_EQ(server.CountOf("POST", "/scores/api/v1/replays"), 1);
    for (const TRequestSeen& request : seen) {
        if (request.method != "POST") continue;
        EXPECT_EQ(request.contentType, "application/octet-stream");
        EXPECT_EQ(request.body, Text(EncodeReplay(Game(1))));
    }
    EXPECT_EQ(server.CountOf("GET", "/scores/api/v1/table"), 0) << "the table is asked for only on the title";
}

struct TKeptCase {
    const char* what;
    TReply reply;  // the server's answer to the game (none: the server is down)
    bool serverDown;
    int firstWaitMs;   // before the second try
    int secondWaitMs;  // before the third
};

// A server that cannot take the game for now: it stays in the outbox and is tried again
// after the wait the rules give (doubling from five seconds, or as the server asks within
// five seconds and ten minutes), not a moment before; one line says so, however many tries
// fail.
TEST_F(OnlineTest, GameNotTakenForNowStaysAndIsTriedAgainLater) {
    const std::vector<TKeptCase> cases = {
        {"busy, 503", TReply{503, R"({"error":"busy"})"}, false, 5000, 10000},
        {"429 asking for half a minute", TReply{429, R"({"error":"slow down"})", {{"Retry-After", "30"}}}, false, 30000,
         30000},
        {"429 asking for a second", TReply{429, "", {{"Retry-After", "1"}}}, false, 5000, 5000},
        {"429 asking for a month", TReply{429, "", {{"Retry-After", "3000000"}}}, false, 600000, 600000},
        {"429 with a date instead of seconds", TReply{429, "", {{"Retry-After", "Wed, 21 Oct 2015 07:28:00 GMT"}}},
         false, 5000, 10000},
        {"a redirect elsewhere", TReply{302, "", {{"Location", "http://127.0.0.1:1/api/v1/replays"}}}, false, 5000,
         10000},
        {"taken, but an answer too long to read", TReply{202, std::string(1 << 20, ' ')}, false, 5000, 10000},
        {"the server down", TReply{}, true, 5000, 10000},
    };
    for (const TKeptCase& test : cases) {
        SCOPED_TRACE(test.what);
        ResetGameGlobals();
        fs::remove_all("outbox");
        SetManualClock(1000);
        std::unique_ptr<TTestServer> server;
        const int port = test.serverDown ? ClosedPort() : 0;
        if (!test.serverDown) {
            server = std::make_unique<TTestServer>();
            server->On("POST", "/api/v1/replays", test.reply);
        }
        const auto tries = [&] { return server ? server->CountOf("POST", "/api/v1/replays") : 0; };
        TurnOnlineOn(Address(server ? server->Port() : port));
        QueueGameForWorld(Game(1));
        const std::vector<std::string> queued = OutboxFiles();
        ASSERT_EQ(queued.size(), 1u);

        const std::string printed = CapturedStderr([&] {
            ASSERT_TRUE(FollowUntilQuiet(false));
            EXPECT_EQ(tries(), server ? 1 : 0);
            EXPECT_EQ(OutboxFiles(), queued);
            // The tries after a server that was down are seen by one that comes up on its
            // port, busy.
            if (!server) {
                server = std::make_unique<TTestServer>(port);
                ASSERT_EQ(server->Port(), port);
                server->On("POST", "/api/v1/replays", TReply{503, ""});
            }
            for (const int wait : {test.firstWaitMs, test.secondWaitMs}) {
                const int triedBefore = tries();
                AdvanceManualClock(wait - 1);
                ASSERT_TRUE(FollowUntilQuiet(false));
                EXPECT_EQ(tries(), triedBefore) << "tried again " << wait - 1 << " ms after the last try";
                AdvanceManualClock(1);
                ASSERT_TRUE(FollowUntil(false, [&] { return tries() == triedBefore + 1; }))
                    << "not tried again " << wait << " ms after the last try";
                ASSERT_TRUE(FollowUntilQuiet(false));
                EXPECT_EQ(OutboxFiles(), queued);
            }
        });
        EXPECT_EQ(LinesHolding(printed, "did not take a game for now"), 1) << printed;
        EXPECT_EQ(LineCount(printed), 1) << printed;
        StopOnline();
    }
}

struct TRefusedCase {
    const char* what;
    TReply reply;
    const char* said;  // the reason, as the line gives it
};

TEST_F(OnlineTest, RefusedGameIsDroppedWithOneLineGivingTheReason) {
    const std::vector<TRefusedCase> cases = {
        {"400 with a reason", TReply{400, R"({"error":"the replay is of another version"})"},
         "(the replay is of another version)"},
        {"413", TReply{413, R"({"error":"the replay is too long"})"}, "(the replay is too long)"},
        {"a reason of several lines and control characters",
         TReply{400, R"({"error":"bad\u001b[2J header\nsecond line"})"}, "(bad[2J header)"},
        {"no reason that can be read", TReply{400, "<html>Bad Request</html>"}, "(error 400)"},
    };
    for (const TRefusedCase& test : cases) {
        SCOPED_TRACE(test.what);
        ResetGameGlobals();
        TTestServer server;
        server.On("POST", "/api/v1/replays", test.reply);
        TurnOnlineOn(server.Url());
        QueueGameForWorld(Game(1));
        const std::string printed = CapturedStderr([&] {
            ASSERT_TRUE(FollowUntil(false, [] { return OutboxFiles().empty(); }));
            // Gone for good: time passes and nothing is sent again.
            AdvanceManualClock(3600 * 1000);
            ASSERT_TRUE(FollowUntilQuiet(false));
        });
        EXPECT_EQ(server.CountOf("POST", "/api/v1/replays"), 1);
        EXPECT_EQ(LinesHolding(printed, std::string("refused a game ") + test.said), 1) << printed;
        EXPECT_EQ(LineCount(printed), 1) << printed;
        StopOnline();
    }
}

// The outbox holds so many games and no more: one more, and the oldest goes, said on
// stderr by its name.
TEST_F(OnlineTest, OutboxPastItsBoundDropsTheOldest) {
    constexpr int kMostQueued = 32;
    TurnOnlineOn(Address(ClosedPort()));
    ASSERT_TRUE(MakeFolder("outbox/"));
    // Games from long ago, as earlier runs left them.
    std::vector<std::string> older;
    for (int game = 0; game < kMostQueued; ++game) {
        char name[64];
        std::snprintf(name, sizeof name, "%013d-%016x.replay", 1000 + game, game);
        WriteFileBytes(std::string("outbox/") + name, EncodeReplay(Game(game)));
        older.push_back(name);
    }
    const std::string printed = CapturedStderr([] { QueueGameForWorld(Game(100)); });
    const std::vector<std::string> left = OutboxFiles();
    ASSERT_EQ(left.size(), static_cast<std::size_t>(kMostQueued));
    EXPECT_EQ(std::vector<std::string>(left.begin(), left.end() - 1),
              std::vector<std::string>(older.begin() + 1, older.end()));
    EXPECT_EQ(ReadFileBytes("outbox/" + left.back()), EncodeReplay(Game(100)));
    EXPECT_EQ(LinesHolding(printed, older.front() + ", is dropped"), 1) << printed;
    EXPECT_EQ(LineCount(printed), 1) << printed;
}

TEST_F(OnlineTest, GamesQueuedWhileTheServerIsDownGoAfterARestart) {
    const int port = ClosedPort();
    TurnOnlineOn(Address(port));
    QueueGameForWorld(Game(1));
    AdvanceManualClock(1);
    // Two games in one millisecond of the wall clock would sort by their bytes, not their age.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    QueueGameForWorld(Game(2));
    ASSERT_EQ(OutboxFiles().size(), 2u);
    CapturedStderr([] { ASSERT_TRUE(FollowUntilQuiet(true)); });
    EXPECT_EQ(OutboxFiles().size(), 2u);
    StopOnline();

    // The next run, with the server back.
    ResetGameGlobals();
    TTestServer server(port);
    ASSERT_EQ(server.Port(), port);
    server.On("POST", "/api/v1/replays", TReply{202, kTaken});
    StartOnline();
    ASSERT_TRUE(FollowUntil(false, [] { return OutboxFiles().empty(); }));
    std::vector<std::string> bodies;
    for (const TRequestSeen& request : server.Seen()) {
        if (request.method == "POST") bodies.push_back(request.body);
    }
    EXPECT_EQ(bodies, (std::vector<std::string>{Text(EncodeReplay(Game(1))), Text(EncodeReplay(Game(2)))}));
}

// --- The requests themselves (platform/http.h), whichever client the system has ---

// Waits for `done` to hold; false when it did not within a generous bound of real time.
bool WaitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The answer to request `id`, taken as the frames take them.
bool AwaitAnswer(int id, THttpAnswer& answer) {
    return WaitUntil([&] {
        while (TakeHttpAnswer(answer)) {
            if (answer.id == id) return true;
        }
        return false;
    });
}

struct TRequestCase {
    const char* what;
    std::function<TReply(TGate& gate)> reply;  // none: nothing listens on the port
    int timeoutMs;
    std::size_t mostAnswerBytes;
    int status;  // 0: no answer, and one line saying why
    std::string body;
    const char* scheme = "http";
};

// What comes back of a request: the answer as the server gave it, up to its bound and
// within its time, or none at all, with the reason in one line.
TEST_F(OnlineTest, RequestAnswersAreWholeOrNone) {
    const std::string hundred(100, 'h');
    const std::vector<TRequestCase> cases = {
        {"an answer at its bound",
         [&](TGate&) {
             return TReply{200, hundred};
         },
         20000, 100, 200, hundred},
        {"an answer a byte past its bound",
         [&](TGate&) {
             return TReply{200, hundred + "!"};
         },
         20000, 100, 0, ""},
        {"a megabyte past a bound of a hundred bytes",
         [](TGate&) {
             return TReply{200, std::string(1 << 20, 'm')};
         },
         20000, 100, 0, ""},
        {"a redirect, which comes back as it is",
         [](TGate&) {
             return TReply{301, "moved", {{"Location", "http://127.0.0.1:1/elsewhere"}}};
         },
         20000, 100, 301, "moved"},
        {"nothing listening", nullptr, 20000, 100, 0, ""},
        // Asked over TLS, which the test's server does not speak: never asked in the clear.
        {"https:// to a server of plain HTTP",
         [](TGate&) {
             return TReply{200, "in the clear"};
         },
         20000, 100, 0, "", "https"},
        {"a server that takes the request and says nothing",
         [](TGate& gate) {
             gate.WaitFor(30000);
             return TReply{200, "too late"};
         },
         1000, 100, 0, ""},
        // Each byte comes well within any one wait's limit: only a limit over the whole
        // request ends it.
        {"an answer that trickles in byte by byte",
         [](TGate& gate) {
             return TReply{200, "", {}, [&gate](httplib::DataSink& sink) {
                               if (gate.WaitFor(50)) {
                                   sink.done();
                                   return true;
                               }
                               return sink.write("x", 1);
                           }};
         },
         1000, 1 << 20, 0, ""},
    };
    for (const TRequestCase& test : cases) {
        SCOPED_TRACE(test.what);
        TGate gate;  // outlives the server, whose answers may wait on it
        std::unique_ptr<TTestServer> server;
        const int port = test.reply ? 0 : ClosedPort();
        if (test.reply) server = std::make_unique<TTestServer>();
        if (server) server->On("GET", "/asked", [&](const TRequestSeen&) { return test.reply(gate); });
        THttpRequest request;
        request.url =
            std::string(test.scheme) + "://127.0.0.1:" + std::to_string(server ? server->Port() : port) + "/asked";
        request.timeoutMs = test.timeoutMs;
        request.mostAnswerBytes = test.mostAnswerBytes;
        const int id = StartHttpRequest(request);
        THttpAnswer answer;
        ASSERT_TRUE(AwaitAnswer(id, answer));
        EXPECT_EQ(answer.status, test.status) << answer.error;
        EXPECT_EQ(answer.body, test.body);
        if (test.status == 0) {
            EXPECT_FALSE(answer.error.empty());
            EXPECT_EQ(answer.error.find('\n'), std::string::npos) << answer.error;
        } else {
            EXPECT_EQ(answer.error, "");
        }
        EXPECT_LE(server ? server->CountOf("GET", "/asked") : 0, 1) << "asked more than once";
        EXPECT_EQ(server ? server->CountOf("GET", "/elsewhere") : 0, 0) << "a redirect was followed";
        gate.Open();
        server.reset();
    }
}

// The program ending gives up the request under way however the server behaves: here one
// that has taken the request and will not answer for half a minute. The request thread is
// done with it when the stop returns (not left behind, still waiting), no answer comes,
// and requests after it are made afresh.
TEST_F(OnlineTest, StopGivesUpARequestTheServerNeverAnswers) {
    TGate gate;  // outlives the server, whose answer waits on it
    TTestServer server;
    server.On("GET", "/silent", [&](const TRequestSeen&) {
        gate.WaitFor(30000);
        return TReply{200, "too late"};
    });
    server.On("GET", "/table", TReply{200, "here"});
    THttpRequest request;
    request.url = server.Url() + "/silent";
    StartHttpRequest(request);
    request.url = server.Url() + "/table";
    StartHttpRequest(request);  // waiting behind it: dropped
    ASSERT_TRUE(WaitUntil([&] { return server.CountOf("GET", "/silent") == 1; }));
    ASSERT_TRUE(HttpBusy());

    StopHttpRequests();
    EXPECT_FALSE(HttpBusy()) << "the request thread was left behind";
    THttpAnswer answer;
    EXPECT_FALSE(TakeHttpAnswer(answer)) << "an answer came after the stop: " << answer.status << " " << answer.error;
    gate.Open();

    const int id = StartHttpRequest(request);
    ASSERT_TRUE(AwaitAnswer(id, answer));
    EXPECT_EQ(answer.status, 200) << answer.error;
    EXPECT_EQ(answer.body, "here");
    EXPECT_EQ(server.CountOf("GET", "/table"), 1);
}

// --- Settings ---

struct TAddressCase {
    std::string url;
    bool usable;
};

TEST_F(OnlineTest, ChooseScoresServerKeepsOnlyAUsableAddress) {
    const std::string before = "server https://kept.example.org\r\nsend on\r\n";
    const std::vector<TAddressCase> cases = {
        {"https://scores.example.org", true},
        {"http://127.0.0.1:8080/vorrakai/", true},
        {"scores.example.org", false},
        {"ftp://scores.example.org", false},
        {"file:///etc/passwd", false},
        {"http://scores example.org", false},
        {"http://scores.example.org/\ttab", false},
        {"http://scores.example.org/\x7F", false},
        {"http://scores.example.org\r\nsend on", false},
        {"http://user:password@scores.example.org", false},
        {"https://user@scores.example.org/", false},
        {"https://scores.example.org/" + std::string(600, 'a'), false},
        {"http://", false},
        {"https:///path", false},
        {"https://?query", false},
        {"", false},
    };
    for (const TAddressCase& test : cases) {
        SCOPED_TRACE(test.url);
        ResetGameGlobals();
        WriteFileBytes("online.opt", TBytes(before.begin(), before.end()));
        std::string reason, checkReason;
        const bool chosen = ChooseScoresServer(test.url, reason);
        EXPECT_EQ(chosen, test.usable) << reason;
        EXPECT_EQ(CheckServerAddress(test.url, checkReason), test.usable);
        StartOnline();
        if (test.usable) {
            EXPECT_EQ(Text(ReadFileBytes("online.opt")), "server " + test.url + "\r\nsend on\r\n");
            EXPECT_TRUE(OnlineOn());
        } else {
            EXPECT_FALSE(reason.empty());
            EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
            EXPECT_EQ(Text(ReadFileBytes("online.opt")), before);
        }
    }
}

TEST_F(OnlineTest, OffKeepsTheAddressAndSendsNothing) {
    std::string reason;
    ASSERT_TRUE(ChooseScoresServer("off", reason)) << reason;
    StartOnline();
    EXPECT_FALSE(OnlineOn());

    ASSERT_TRUE(ChooseScoresServer("https://scores.example.org", reason)) << reason;
    ASSERT_TRUE(ChooseScoresServer("off", reason)) << reason;
    EXPECT_EQ(Text(ReadFileBytes("online.opt")), "server https://scores.example.org\r\nsend off\r\n");
    StartOnline();
    EXPECT_FALSE(OnlineOn());
}

// Settings the game cannot use mean off: no game queued, nothing asked, no file written,
// though each names a server that is listening.
TEST_F(OnlineTest, DamagedOrOffSettingsSendNothingAndWriteNothing) {
    TTestServer server;
    server.On("POST", "/api/v1/replays", TReply{202, kTaken});
    server.On("GET", "/api/v1/table", TReply{200, TableBody({Entry(1, 9, "SEEN")})});
    const std::string url = server.Url(), hostAndPort = url.substr(7);
    const std::vector<std::string> settings = {
        "",
        "server " + url + "\r\n",
        "server " + url + "\r\nsend off\r\n",
        "server " + url + "\r\nsend yes\r\n",
        "server " + url + "\r\nsend on and off\r\n",
        "send on\r\nserver " + url + "\r\n",
        url + "\r\nsend on\r\n",
        "server  " + url + "\r\nsend on\r\n",
        "server ftp://" + hostAndPort + "\r\nsend on\r\n",
        "server http://player:secret@" + hostAndPort + "\r\nsend on\r\n",
        "server " + url + Bytes("\0\r\nsend on\r\n"),
        Bytes("\xFF\xFE\x00\x01garbage"),
    };
    for (const std::string& text : settings) {
        SCOPED_TRACE(testing::PrintToString(text));
        ResetGameGlobals();
        WriteFileBytes("online.opt", TBytes(text.begin(), text.end()));
        StartOnline();
        EXPECT_FALSE(OnlineOn());
        QueueGameForWorld(Game(1));
        ASSERT_TRUE(FollowUntilQuiet(true));
        EXPECT_EQ(folder_.FileNames(), std::vector<std::string>{"online.opt"});
        EXPECT_EQ(Text(ReadFileBytes("online.opt")), text);
    }
    // And none at all.
    fs::remove("online.opt");
    ResetGameGlobals();
    StartOnline();
    EXPECT_FALSE(OnlineOn());
    QueueGameForWorld(Game(1));
    ASSERT_TRUE(FollowUntilQuiet(true));
    EXPECT_TRUE(folder_.FileNames().empty());
    EXPECT_TRUE(server.Seen().empty());
}

// --- Where the last game came ---

struct TPlaceCase {
    std::string status;  // the server's answer about the game
    std::string line;    // what the title says of it
};

TEST_F(OnlineTest, LastGameSaysItsPlaceInTheWorld) {
    const auto listed = [](const std::string& rankAndTotal) {
        return R"({"status":"listed","reason":"",)" + rankAndTotal + "}";
    };
    const std::vector<TPlaceCase> cases = {
        {listed(R"("rank":1,"total":1)"), "Your last game: 1st of 1 in the world"},
        {listed(R"("rank":2,"total":340)"), "Your last game: 2nd of 340 in the world"},
        {listed(R"("rank":3,"total":340)"), "Your last game: 3rd of 340 in the world"},
        {listed(R"("rank":4,"total":340)"), "Your last game: 4th of 340 in the world"},
        {listed(R"("rank":11,"total":340)"), "Your last game: 11th of 340 in the world"},
        {listed(R"("rank":12,"total":340)"), "Your last game: 12th of 340 in the world"},
        {listed(R"("rank":13,"total":340)"), "Your last game: 13th of 340 in the world"},
        {listed(R"("rank":21,"total":340)"), "Your last game: 21st of 340 in the world"},
        {listed(R"("rank":22,"total":340)"), "Your last game: 22nd of 340 in the world"},
        {listed(R"("rank":101,"total":340)"), "Your last game: 101st of 340 in the world"},
        {listed(R"("rank":111,"total":340)"), "Your last game: 111th of 340 in the world"},
        {listed(R"("rank":112,"total":340)"), "Your last game: 112th of 340 in the world"},
        {listed(R"("rank":1013,"total":5000)"), "Your last game: 1013th of 5000 in the world"},
        // A total that cannot be right, or none, is left out.
        {listed(R"("rank":5,"total":4)"), "Your last game: 5th in the world"},
        {listed(R"("rank":6)"), "Your last game: 6th in the world"},
    };
    TTestServer server;
    server.On("POST", "/api/v1/replays", TReply{202, kTaken});
    std::mutex mutex;
    std::string status;
    server.On("GET", "/api/v1/replays/*", [&](const TRequestSeen& request) {
        EXPECT_EQ(request.path, "/api/v1/replays/" + kGameId);
        std::lock_guard<std::mutex> lock(mutex);
        return TReply{200, status};
    });
    TurnOnlineOn(server.Url());
    int number = 0;
    for (const TPlaceCase& test : cases) {
        SCOPED_TRACE(test.status);
        {
            std::lock_guard<std::mutex> lock(mutex);
            status = test.status;
        }
        QueueGameForWorld(Game(++number));
        EXPECT_TRUE(FollowUntil(false, [&] { return LastGameInTheWorld() == test.line; }))
            << "the title says '" << LastGameInTheWorld() << "'";
        ASSERT_TRUE(FollowUntilQuiet(false));
    }
}

TEST_F(OnlineTest, LastGameIsAskedAboutUntilTheServerDecides) {
    TTestServer server;
    server.On("POST", "/api/v1/replays", TReply{202, kTaken});
    server.On("GET", "/api/v1/table", TReply{200, TableBody({Entry(1, 9, "ACE")})});
    std::mutex mutex;
    std::string status = R"({"status":"pending"})";
    server.On("GET", "/api/v1/replays/*", [&](const TRequestSeen&) {
        std::lock_guard<std::mutex> lock(mutex);
        return TReply{200, status};
    });
    const auto asked = [&] { return server.CountOf("GET", "/api/v1/replays/*"); };
    TurnOnlineOn(server.Url());
    QueueGameForWorld(Game(1));
    ASSERT_TRUE(FollowUntil(true, [&] { return asked() == 1; }));
    ASSERT_TRUE(FollowUntilQuiet(true));
    EXPECT_EQ(server.CountOf("GET", "/api/v1/table"), 1);
    EXPECT_EQ(LastGameInTheWorld(), "");

    // Still pending two seconds later; then listed, which makes the table worth asking for
    // again without the minute's wait.
    AdvanceManualClock(2000);
    ASSERT_TRUE(FollowUntil(true, [&] { return asked() == 2; }));
    ASSERT_TRUE(FollowUntilQuiet(true));
    EXPECT_EQ(LastGameInTheWorld(), "");
    {
        std::lock_guard<std::mutex> lock(mutex);
        status = R"({"status":"listed","rank":2,"total":2})";
    }
    AdvanceManualClock(2000);
    ASSERT_TRUE(FollowUntil(true, [] { return !LastGameInTheWorld().empty(); }));
    EXPECT_EQ(LastGameInTheWorld(), "Your last game: 2nd of 2 in the world");
    ASSERT_TRUE(FollowUntil(true, [&] { return server.CountOf("GET", "/api/v1/table") == 2; }));

    // Listed: not asked about any more.
    AdvanceManualClock(10000);
    ASSERT_TRUE(FollowUntilQuiet(true));
    EXPECT_EQ(asked(), 3);

    // A game the server refuses after playing it is one line, and no place.
    {
        std::lock_guard<std::mutex> lock(mutex);
        status = R"({"status":"refused","reason":"the score is not the game's"})";
    }
    QueueGameForWorld(Game(2));
    const std::string printed = CapturedStderr([&] {
        ASSERT_TRUE(FollowUntil(true, [&] { return asked() == 4; }));
        ASSERT_TRUE(FollowUntilQuiet(true));
        AdvanceManualClock(10000);
        ASSERT_TRUE(FollowUntilQuiet(true));
    });
    EXPECT_EQ(asked(), 4);
    EXPECT_EQ(LastGameInTheWorld(), "");
    EXPECT_EQ(LinesHolding(printed, "refused your last game (the score is not the game's)"), 1) << printed;
    EXPECT_EQ(LineCount(printed), 1) << printed;
}

// --- The table kept for the next start ---

TEST_F(OnlineTest, FetchedTableIsKeptForTheNextStart) {
    TTestServer server;
    server.On("GET", "/api/v1/table", [](const TRequestSeen& request) {
        EXPECT_EQ(request.query, "limit=5");
        return TReply{200, TableBody({Entry(1, 99000, "ACE OF SPACE"), Entry(2, 500, " LEADING"), Entry(3, 0, ""),
                                      Entry(4, 10, "TRAILING ")})};
    });
    TurnOnlineOn(server.Url());

    // Asked for only while the title shows, and then at most once a minute.
    ASSERT_TRUE(FollowUntilQuiet(false));
    EXPECT_EQ(server.CountOf("GET", "/api/v1/table"), 0);
    ASSERT_TRUE(FollowUntil(true, [] { return WorldTable().fetchedMs != 0; }));
    AdvanceManualClock(59999);
    ASSERT_TRUE(FollowUntilQuiet(true));
    EXPECT_EQ(server.CountOf("GET", "/api/v1/table"), 1);
    AdvanceManualClock(1);
    ASSERT_TRUE(FollowUntilQuiet(true));
    EXPECT_EQ(server.CountOf("GET", "/api/v1/table"), 2);

    const TWorldTable fetched = WorldTable();
    ASSERT_EQ(fetched.entries.size(), 4u);
    EXPECT_TRUE(fs::is_regular_file("world-table.txt"));
    StopOnline();

    // The next run, the server gone.
    ResetGameGlobals();
    std::string reason;
    ASSERT_TRUE(ChooseScoresServer(Address(ClosedPort()), reason));
    StartOnline();
    EXPECT_TRUE(SameTable(WorldTable(), fetched)) << Describe(WorldTable()) << "\nfetched " << Describe(fetched);
}

TEST_F(OnlineTest, DamagedTableFileGivesNoTable) {
    const std::vector<std::string> damaged = {
        "garbage\r\n1 100 NAME\r\n",
        "fetched 1700000000000\r\n1 100 GOOD\r\nX 100 NAME\r\n",
        "fetched 1700000000000\r\n0 100 RANK ZERO\r\n",
        "fetched 1700000000000\r\n1 4294967296 SCORE HUGE\r\n",
        "fetched 1700000000000\r\n1\r\n",
        "fetched 1700000000000\r\n1 100 A\r\n-3 100 B\r\n",
        Bytes("\0fetched 1700000000000\r\n1 100 A\r\n"),
    };
    for (const std::string& text : damaged) {
        SCOPED_TRACE(testing::PrintToString(text));
        ResetGameGlobals();
        WriteFileBytes("world-table.txt", TBytes(text.begin(), text.end()));
        StartOnline();
        EXPECT_TRUE(WorldTable().entries.empty()) << Describe(WorldTable());
        EXPECT_EQ(WorldTable().fetchedMs, 0);
    }
}

}  // namespace
