// The connection handling: a bounded pool, a stream with a deadline per request, and the
// keep-alive loop around cpp-httplib's own request handling.
#include "server/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

// Set on the accepting thread while it turns a connection away (the pool is full).
thread_local bool turningAway = false;
thread_local TClock::time_point requestStarted{};
thread_local bool requestTimedOut = false;

// A fixed number of threads and a queue as long again; beyond that, a connection is
// handed back at once to the accepting thread, which answers it 503.
class TBoundedPool final : public httplib::TaskQueue {
public:
    explicit TBoundedPool(int threads) : mostWaiting_(static_cast<std::size_t>(threads)) {
        for (int index = 0; index < threads; ++index) threads_.emplace_back([this] { Work(); });
    }

    void enqueue(std::function<void()> job) override {
        {
            std::unique_lock lock(mutex_);
            if (!stopping_ && waiting_.size() < mostWaiting_) {
                waiting_.push_back(std::move(job));
                wake_.notify_one();
                return;
            }
        }
        turningAway = true;
        job();
        turningAway = false;
    }

    void shutdown() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }

private:
    void Work() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
                // The connections already taken are served before the pool ends.
                if (waiting_.empty()) return;
                job = std::move(waiting_.front());
                waiting_.pop_front();
            }
            job();
        }
    }

    std::size_t mostWaiting_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> waiting_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
};

// Rounded up: a wait that ends at its timeout has reached the deadline, so that a request out
// of time is told so (408), never taken for a malformed one.
int MillisecondsUntil(TClock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - TClock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>((left + 999) / 1000, 1000 * 1000));
}

// One connection's bytes, with its own read buffer. Reads end at the request's deadline;
// the head is counted up to its blank line and refused past its bound.
class TConnectionStream final : public httplib::Stream {
public:
    TConnectionStream(int fd, const THttpLimits& limits) : fd_(fd), limits_(limits) {}

    // Waits up to `seconds` for the next request's first byte; false when none comes, the
    // peer closed, or `stopping` says the server is going.
    template <typename TStopping>
    bool WaitForRequest(int seconds, TStopping stopping) {
        const TClock::time_point deadline = TClock::now() + std::chrono::seconds(seconds);
        while (at_ == end_) {
            // A request that has arrived is still served when the server is stopping.
            const bool stop = stopping();
            if (!stop && TClock::now() >= deadline) return false;
            pollfd watched{fd_, POLLIN, 0};
            const int ready = ::poll(&watched, 1, stop ? 0 : std::min(MillisecondsUntil(deadline), 100));
            if (ready < 0 && errno != EINTR) return false;
            if (ready > 0) {
                if (!Fill()) return false;
            } else if (stop) {
                return false;
            }
        }
        return true;
    }

    void BeginRequest() {
        requestStarted = TClock::now();
        requestTimedOut = false;
        readDeadline_ = requestStarted + std::chrono::seconds(limits_.requestSeconds);
        writeDeadline_ = TClock::time_point::max();
        headBytes_ = 0;
        blankLineState_ = 0;
        headDone_ = false;
    }

    bool Broken() const { return broken_; }

    bool is_readable() const override { return at_ < end_ || Wait(POLLIN, readDeadline_); }

    bool is_writable() const override {
        return !broken_ &&
               Wait(POLLOUT, std::min(writeDeadline_, TClock::now() + std::chrono::seconds(limits_.requestSeconds)));
    }

    ssize_t read(char* destination, size_t size) override {
        if (broken_) return -1;
        if (at_ == end_) {
            if (!Wait(POLLIN, readDeadline_)) {
                requestTimedOut = TClock::now() >= readDeadline_;
                return -1;
            }
            if (!Fill()) return -1;
        }
        std::size_t count = std::min(size, end_ - at_);
        if (!headDone_) {
            // The head is read a byte at a time by the library; count it up to its blank line.
            for (std::size_t index = 0; index < count; ++index) {
                const char byte = buffer_[at_ + index];
                blankLineState_ = byte == "\r\n\r\n"[blankLineState_] ? blankLineState_ + 1 : (byte == '\r' ? 1 : 0);
                if (blankLineState_ == 4) {
                    headDone_ = true;
                    count = index + 1;
                    break;
                }
            }
            headBytes_ += count;
            if (!headDone_ && headBytes_ > limits_.mostHeadBytes) {
                static const char tooLarge[] =
                    "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Type: application/json\r\n"
                    "Content-Length: 46\r\nConnection: close\r\n\r\n{\"error\":\"the request's head is over 64 "
                    "KiB\"}\n";
                static_assert(sizeof "{\"error\":\"the request's head is over 64 KiB\"}\n" - 1 == 46);
                writeDeadline_ = TClock::now() + std::chrono::seconds(1);
                WriteAll(tooLarge, sizeof tooLarge - 1);
                broken_ = true;
                return -1;
            }
        }
        std::memcpy(destination, buffer_ + at_, count);
        at_ += count;
        return static_cast<ssize_t>(count);
    }

    ssize_t write(const char* source, size_t size) override {
        if (broken_) return -1;
        // An answer must be taken within the request's time, however slowly it is read.
        if (writeDeadline_ == TClock::time_point::max())
            writeDeadline_ = TClock::now() + std::chrono::seconds(limits_.requestSeconds);
        if (!Wait(POLLOUT, writeDeadline_)) {
            broken_ = true;
            return -1;
        }
        const ssize_t sent = ::send(fd_, source, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
        if (sent < 0) broken_ = true;
        return sent;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { Address(false, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { Address(true, ip, port); }
    socket_t socket() const override { return fd_; }

private:
    bool Wait(short events, TClock::time_point deadline) const {
        for (;;) {
            pollfd watched{fd_, events, 0};
            const int ready = ::poll(&watched, 1, MillisecondsUntil(deadline));
            if (ready > 0) return (watched.revents & (events | POLLHUP | POLLERR)) != 0;
            if (ready == 0) return false;
            if (errno != EINTR) return false;
        }
    }

    bool Fill() {
        const ssize_t got = ::recv(fd_, buffer_, sizeof buffer_, MSG_DONTWAIT);
        if (got <= 0) {
            if (got < 0 && (errno == EAGAIN || errno == EINTR)) return at_ < end_;
            broken_ = got < 0;
            return false;
        }
        at_ = 0;
        end_ = static_cast<std::size_t>(got);
        return true;
    }

    void WriteAll(const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t sent = write(data, size);
            if (sent < 0) return;
            data += sent;
            size -= static_cast<std::size_t>(sent);
        }
    }

    void Address(bool local, std::string& ip, int& port) const {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        const int got = local ? ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length)
                              : ::getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        ip.clear();
        port = 0;
        if (got != 0) return;
        char text[INET6_ADDRSTRLEN] = {};
        if (address.ss_family == AF_INET) {
            const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
            ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
            port = ntohs(v4->sin_port);
        } else if (address.ss_family == AF_INET6) {
            const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
            ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
            port = ntohs(v6->sin6_port);
        }
        ip = text;
    }

    int fd_;
    const THttpLimits& limits_;
    char buffer_[4096];
    std::size_t at_ = 0, end_ = 0;
    TClock::time_point readDeadline_{}, writeDeadline_ = TClock::time_point::max();
    std::size_t headBytes_ = 0;
    int blankLineState_ = 0;
    bool headDone_ = false;
    bool broken_ = false;
};

}  // namespace

TGuardedServer::TGuardedServer(THttpLimits limits) : limits_(limits) {
    new_task_queue = [this] { return new TBoundedPool(limits_.connections); };
}

std::chrono::steady_clock::time_point TGuardedServer::RequestStarted() { return requestStarted; }
bool TGuardedServer::RequestTimedOut() { return requestTimedOut; }

bool TGuardedServer::process_and_close_socket(socket_t sock) {
    if (turningAway) {
        static const char busy[] =
            "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 1\r\nContent-Type: application/json\r\n"
            "Content-Length: 33\r\nConnection: close\r\n\r\n{\"error\":\"too many connections\"}\n";
        static_assert(sizeof "{\"error\":\"too many connections\"}\n" - 1 == 33);
        // A new connection's send buffer is empty: this never waits. What the client sent is
        // read away first, so that closing sends the answer and an orderly end, not a reset.
        [[maybe_unused]] const ssize_t sent = ::send(sock, busy, sizeof busy - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        ::shutdown(sock, SHUT_WR);
        char unread[4096];
        while (::recv(sock, unread, sizeof unread, MSG_DONTWAIT) > 0) {
        }
        ::close(sock);
        if (onTurnedAway) onTurnedAway();
        return true;
    }
    // An answer goes out as its head and then its body: without this, the body would wait
    // for the client to acknowledge the head, which it delays (40 ms on Linux).
    const int on = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    TConnectionStream stream(sock, limits_);
    auto stopping = [this] { return svr_sock_ == INVALID_SOCKET; };
    for (int served = 0; served < limits_.mostRequestsPerConnection; ++served) {
        if (!stream.WaitForRequest(served == 0 ? limits_.requestSeconds : limits_.idleSeconds, stopping)) break;
        stream.BeginRequest();
        const bool last = served + 1 == limits_.mostRequestsPerConnection || stopping();
        bool closed = false;
        if (!process_request(stream, last, closed, {}) || closed || stream.Broken()) break;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return true;
}

void TGuardedServer::WidenBacklog(int connections) {
    // Listening again on a listening socket only changes the length of its queue.
    if (svr_sock_ != INVALID_SOCKET) ::listen(svr_sock_, connections);
}
