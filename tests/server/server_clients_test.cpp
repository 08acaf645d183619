// Clients that misbehave, as a public address gets them: a body that never ends, a head of
// a megabyte, a thousand connections at once, paths that climb, too many replays from one
// address, and a SIGTERM while a request is on its way. Each gets a clean answer or a
// closed connection within the server's time limits, and the server serves on.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "server_support.h"

using namespace server_test;

namespace {

int Connect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int fd, const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t sent = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        at += static_cast<std::size_t>(sent);
    }
    return true;
}

// What the server sends until it closes the connection, waiting at most `bound`; `closed`
// says whether it did close.
std::string ReadUntilClosed(int fd, std::chrono::seconds bound, bool& closed) {
    std::string received;
    closed = false;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    char buffer[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd watched{fd, POLLIN, 0};
        if (::poll(&watched, 1, 100) <= 0) continue;
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) {
            closed = true;
            break;
        }
        received.append(buffer, static_cast<std::size_t>(got));
    }
    return received;
}

class BadClients : public testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<TServer>(
            scratch.path,
            std::vector<std::string>{"--database", scratch.path + "/scores.db", "--verifier",
                                     VerifierDouble(scratch.path, "header"), "--request-timeout", "2", "--idle-timeout",
                                     "1", "--connections", "8", "--submissions-per-minute", "3"});
        ASSERT_TRUE(server->Started()) << server->Log();
        port = server->Port();
    }
    void TearDown() override {
        if (server && server->Started()) {
            EXPECT_EQ(Get(port, "/healthz").status, 200) << "the server no longer serves";
            EXPECT_EQ(server->Terminate(), 0) << server->Log();
        }
    }
    TScratch scratch;
    std::unique_ptr<TServer> server;
    int port = 0;
};

TEST_F(BadClients, BodiesThatNeverEndAndHeadsOfAMegabyteAreCutOff) {
    struct TCase {
        const char* what;
        std::string sent;
        const char* answer;  // the status line's start, or "" for a connection closed without one
    };
    const std::string megabyteHead = "GET /healthz HTTP/1.1\r\nHost: x\r\n" + [] {
        std::string headers;
        while (headers.size() < (1u << 20))
            headers += "X-Padding-" + std::to_string(headers.size()) + ": " + std::string(100, 'p') + "\r\n";
        return headers;
    }() + "\r\n";
    const TCase cases[] = {
        {"a body shorter than it said",
         "POST /api/v1/replays HTTP/1.1\r\nHost: x\r\nContent-Length: 5000\r\n\r\nVRKREPLY", "HTTP/1.1 408"},
        {"a chunked body that never ends",
         "POST /api/v1/replays HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n0123456789abcdef\r\n",
         "HTTP/1.1 408"},
        {"a head that never ends", "GET /healthz HTTP/1.1\r\nHost: x\r\nX-Slow: ", ""},
        {"a head of a megabyte", megabyteHead, "HTTP/1.1 431"},
        {"a line of a megabyte", "GET /healthz HTTP/1.1\r\nX-Long: " + std::string(1u << 20, 'l'), "HTTP/1.1 431"},
        {"an address of 20 KB", "GET /" + std::string(20000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 414"},
        {"a said body of 2 MiB", "POST /api/v1/replays HTTP/1.1\r\nHost: x\r\nContent-Length: 2097152\r\n\r\n",
         "HTTP/1.1 413"},
    };
    for (const TCase& each : cases) {
        SCOPED_TRACE(each.what);
        const int fd = Connect(port);
        ASSERT_GE(fd, 0);
        SendAll(fd, each.sent);  // the server may close before it all went
        bool closed = false;
        // The request's time is 2 s: the answer or the end comes within a few more.
        const std::string received = ReadUntilClosed(fd, std::chrono::seconds(8), closed);
        ::close(fd);
        EXPECT_TRUE(closed) << "still open after 8 s";
        EXPECT_EQ(received.substr(0, std::string(each.answer).size()), each.answer) << received.substr(0, 200);
    }
}

TEST_F(BadClients, PathsThatClimbNameNoFile) {
    for (const char* path : {"/../../etc/passwd", "/api/v1/replays/../../../etc/passwd",
                             "/api/v1/replays/%2e%2e%2f%2e%2e%2fetc%2fpasswd/file",
                             "/api/v1/replays/..%2f..%2fscores.db/file", "/scores.db", "/api/v1/replays/0123/file"}) {
        const TAnswer answer = Get(port, path);
        EXPECT_EQ(answer.status, 404) << path;
        EXPECT_EQ(answer.body.find("root:"), std::string::npos) << path;
        EXPECT_EQ(answer.body.find("SQLite"), std::string::npos) << path;
    }
}

TEST_F(BadClients, AThousandConnectionsAreServedOrTurnedAwayAndTheServerServesAfter) {
    std::vector<int> sockets;
    for (int index = 0; index < 1000; ++index) {
        const int fd = Connect(port);
        if (fd < 0) continue;
        // Half of them ask something, half say nothing at all.
        if (index % 2 == 0) SendAll(fd, "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
        sockets.push_back(fd);
    }
    EXPECT_GT(sockets.size(), 100u);
    int answered = 0, turnedAway = 0, closedSilently = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (const int fd : sockets) {
        bool closed = false;
        const auto left = std::chrono::duration_cast<std::chrono::seconds>(deadline - std::chrono::steady_clock::now());
        const std::string received = ReadUntilClosed(fd, std::max(left, std::chrono::seconds(1)), closed);
        ::close(fd);
        EXPECT_TRUE(closed) << "a connection still open after a minute";
        if (received.rfind("HTTP/1.1 200", 0) == 0)
            ++answered;
        else if (received.rfind("HTTP/1.1 503", 0) == 0)
            ++turnedAway;
        else if (received.empty())
            ++closedSilently;
        else
            ADD_FAILURE() << "an answer neither 200 nor 503: " << received.substr(0, 100);
    }
    EXPECT_GT(answered + turnedAway, 0);
    std::printf("of %zu connections: %d answered, %d turned away, %d closed without a word\n", sockets.size(), answered,
                turnedAway, closedSilently);
}

TEST_F(BadClients, TooManyReplaysFromOneAddressWaitTheirTurn) {
    // Three a minute with bursts of six: the seventh is turned away with the wait.
    for (int number = 1; number <= 7; ++number) {
        const std::string path = scratch.path + "/rate-" + std::to_string(number) + ".replay";
        ASSERT_TRUE(Craft({"variant", Fixture("keyboard.replay"), path, std::to_string(number)}));
        const TAnswer answer = Post(port, "/api/v1/replays", ReadFile(path));
        if (number <= 6) {
            EXPECT_EQ(answer.status, 202) << number << ": " << answer.body;
        } else {
            EXPECT_EQ(answer.status, 429) << answer.body;
            EXPECT_GE(std::atoi(answer.retryAfter.c_str()), 1) << answer.retryAfter;
        }
    }
    EXPECT_NE(Get(port, "/metrics").body.find("vorrakai_scores_submissions_total{outcome=\"rate_limited\"} 1"),
              std::string::npos);
}

TEST_F(BadClients, SigtermFinishesTheRequestInFlightAndLeavesPendingWorkForTheNextStart) {
    // A server whose verifier never answers: its submissions stay pending.
    TServer slow(scratch.path, {"--database", scratch.path + "/pending.db", "--verifier",
                                VerifierDouble(scratch.path, "hang"), "--request-timeout", "10"});
    ASSERT_TRUE(slow.Started()) << slow.Log();
    ASSERT_EQ(Post(slow.Port(), "/api/v1/replays", ReadFile(Fixture("pad.replay"))).status, 202);
    // A connection the server is serving (it answered a first request on it), half of a
    // replay sent on it, SIGTERM, then the rest: the answer still comes.
    const auto replay = ReadFile(Fixture("keyboard.replay"));
    const int fd = Connect(slow.Port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SendAll(fd, "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"));
    std::string first;
    char buffer[4096];
    while (first.find("\"ok\"") == std::string::npos) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        ASSERT_GT(got, 0) << first;
        first.append(buffer, static_cast<std::size_t>(got));
    }
    const std::string head =
        "POST /api/v1/replays HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(replay.size()) + "\r\n\r\n";
    ASSERT_TRUE(SendAll(fd, head + std::string(replay.begin(), replay.begin() + replay.size() / 2)));
    std::thread stopping([&] { EXPECT_EQ(slow.Terminate(), 0) << slow.Log(); });
    EXPECT_TRUE(WaitFor([&] { return slow.Log().find("stopping on SIGTERM") != std::string::npos; }));
    EXPECT_TRUE(SendAll(fd, std::string(replay.begin() + replay.size() / 2, replay.end())));
    bool closed = false;
    const std::string received = ReadUntilClosed(fd, std::chrono::seconds(15), closed);
    ::close(fd);
    stopping.join();
    EXPECT_EQ(received.substr(0, 12), "HTTP/1.1 202") << received;
    EXPECT_NE(slow.Log().find("left for the next start"), std::string::npos) << slow.Log();

    // The next start, with a verifier that answers, lists both.
    TServer next(scratch.path,
                 {"--database", scratch.path + "/pending.db", "--verifier", VerifierDouble(scratch.path, "header")});
    ASSERT_TRUE(next.Started()) << next.Log();
    EXPECT_TRUE(WaitFor([&] { return Get(next.Port(), "/api/v1/table").Json().value("total", 0) == 2; })) << next.Log();
    EXPECT_EQ(next.Terminate(), 0);
}

}  // namespace
