// The HTTP side of the score server: cpp-httplib's server with the connection handling
// held to bounds that a public address needs.
//
// - A fixed pool of threads serves the connections (--connections), with a short queue
//   before it; a connection that finds the queue full is answered 503 at once and closed,
//   so a flood of connections costs nothing that lasts.
// - A request must arrive whole, head and body, within --request-timeout of its first
//   byte (a client that sends a byte now and then is cut off, not just one that stops),
//   and its head is at most 64 KiB (431 beyond); a kept-alive connection waits at most
//   --idle-timeout for its next request; an answer must be taken within the same time.
// - Bodies are bounded by the routes themselves (see api.h).
#pragma once

#include <chrono>
#include <cstddef>

#include <httplib.h>

struct THttpLimits {
    int connections = 64;
    int requestSeconds = 10;
    int idleSeconds = 5;
    std::size_t mostHeadBytes = 64 * 1024;
    int mostRequestsPerConnection = 100;
};

class TGuardedServer : public httplib::Server {
public:
    explicit TGuardedServer(THttpLimits limits);

    // When the request being served on this thread began (its first byte), and whether its
    // time ran out while its body was read.
    static std::chrono::steady_clock::time_point RequestStarted();
    static bool RequestTimedOut();
    // After binding: a longer queue of connections waiting for the accepting thread than the
    // library's five, so a burst of clients is answered (or turned away) rather than left
    // to retry their connection for seconds.
    void WidenBacklog(int connections);
    // Called for each connection turned away with 503 (the pool and its queue full).
    std::function<void()> onTurnedAway;

private:
    bool process_and_close_socket(socket_t sock) override;

    THttpLimits limits_;
};
