// HTTP away from the frame loop, what every build shares: the queue where answers wait for
// the frame to take them, the check of a server's address, and on the desktop the one
// thread that makes the requests one after another and the reading of a server's
// Retry-After. The transfer itself is the system's: libcurl in http_transport.cpp, WinHTTP
// on Windows in http_transport_windows.cpp; in the browser the page's fetch, at the end of
// this file.
#include "platform/http.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <mutex>
#include <utility>

#ifdef __EMSCRIPTEN__
#include <emscripten/fetch.h>

#include <cstring>
#include <string>
#include <vector>
#else
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <string_view>
#include <thread>

#include "platform/internal/http_transport.h"
#endif

namespace {

constexpr std::size_t kMostAddressLength = 512;

std::mutex answersMutex;
std::deque<THttpAnswer> answers;
int lastId = 0;

void Deliver(THttpAnswer answer) {
    std::lock_guard<std::mutex> lock(answersMutex);
    answers.push_back(std::move(answer));
}

}  // namespace

bool TakeHttpAnswer(THttpAnswer& answer) {
    std::lock_guard<std::mutex> lock(answersMutex);
    if (answers.empty()) return false;
    answer = std::move(answers.front());
    answers.pop_front();
    return true;
}

bool CheckServerAddress(const std::string& url, std::string& reason) {
    if (url.size() > kMostAddressLength) {
        reason = "the address is longer than " + std::to_string(kMostAddressLength) + " characters";
        return false;
    }
    const bool http = url.starts_with("http://"), https = url.starts_with("https://");
    if (!http && !https) {
        reason = "the address must begin with http:// or https://";
        return false;
    }
    for (const char character : url) {
        const auto byte = static_cast<unsigned char>(character);
        if (byte <= ' ' || byte >= 0x7F) {
            reason = "the address holds a space or a character that does not belong in one";
            return false;
        }
    }
    const std::string rest = url.substr(http ? 7 : 8);
    const std::string authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.empty()) {
        reason = "the address names no server";
        return false;
    }
    if (authority.find('@') != std::string::npos) {
        reason = "the address holds a user name or password, which would be kept in the clear";
        return false;
    }
    return true;
}

#ifndef __EMSCRIPTEN__

int RetryAfterOfHeaderLine(std::string_view line) {
    constexpr std::string_view kName = "retry-after:";
    if (line.size() < kName.size()) return -1;
    for (std::size_t at = 0; at < kName.size(); ++at) {
        if (std::tolower(static_cast<unsigned char>(line[at])) != kName[at]) return -1;
    }
    // A number of seconds only: the header's other form, a date, read digit by digit would
    // be a wait of weeks.
    const std::size_t first = line.find_first_not_of(" \t", kName.size());
    const std::size_t end = line.find_first_not_of("0123456789", first);
    int seconds = 0;
    if (end != first && line.find_first_not_of(" \t\r\n", end) == std::string_view::npos) {
        for (std::size_t at = first; at < end && at < line.size() && seconds < 1000000; ++at)
            seconds = seconds * 10 + (line[at] - '0');
    }
    return seconds;
}

namespace {

// The one thread that makes the requests, one after another, and what it shares with the
// frame loop.
struct TWorker {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::pair<int, THttpRequest>> waiting;
    bool busy = false;
    bool stopping = false;
    std::atomic<bool> abandon{false};  // the request under way gives up at its next chance
    std::thread thread;
    bool started = false;
};
// Never destroyed: a thread left behind at the end of the program (a server that held it
// past the second allowed) must not find its mutex gone while the program exits.
TWorker& worker = *new TWorker;

void Work() {
    for (;;) {
        std::pair<int, THttpRequest> next;
        {
            std::unique_lock<std::mutex> lock(worker.mutex);
            worker.busy = false;
            worker.wake.wait(lock, [] { return worker.stopping || !worker.waiting.empty(); });
            if (worker.stopping) return;
            next = std::move(worker.waiting.front());
            worker.waiting.pop_front();
            worker.busy = true;
        }
        THttpAnswer answer = PerformHttpRequest(next.first, next.second);
        if (!worker.abandon.load()) Deliver(std::move(answer));
    }
}

}  // namespace

bool HttpRequestAbandoned() { return worker.abandon.load(); }

int StartHttpRequest(THttpRequest request) {
    std::lock_guard<std::mutex> lock(worker.mutex);
    if (!worker.started) {
        StartHttpTransport();
        worker.started = true;
        worker.thread = std::thread(Work);
    }
    const int id = ++lastId;
    worker.waiting.emplace_back(id, std::move(request));
    worker.wake.notify_one();
    return id;
}

bool HttpBusy() {
    std::lock_guard<std::mutex> lock(worker.mutex);
    return worker.busy || !worker.waiting.empty();
}

void StopHttpRequests() {
    {
        std::lock_guard<std::mutex> lock(worker.mutex);
        if (!worker.started) return;
        worker.stopping = true;
        worker.waiting.clear();
        worker.abandon = true;
        InterruptHttpRequest();
        worker.wake.notify_one();
    }
    // The request under way gives up as soon as it is woken, so the thread ends at once;
    // should a system call hold it beyond a second, the program does not wait for it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(worker.mutex);
            if (!worker.busy) break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            worker.thread.detach();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    worker.thread.join();
    worker.started = false;
    worker.stopping = false;
    worker.abandon = false;
}

#else

namespace {

// A request under way: what its answer needs, and the body, which must outlive the call.
// It travels with the fetch as its user data, so an answer that comes at once (inside
// emscripten_fetch itself) still finds it.
struct TInFlight {
    int id = 0;
    std::size_t most = 0;
    std::vector<char> body;
    bool finished = false;       // its answer has been handed over
    bool startReturned = false;  // StartHttpRequest has seen emscripten_fetch return
};
int underWay = 0;
bool stopped = false;

int RetryAfterSeconds(emscripten_fetch_t* fetch) {
    const std::size_t length = emscripten_fetch_get_response_headers_length(fetch);
    if (length == 0 || length > 64 * 1024) return 0;
    std::string headers(length + 1, '\0');
    emscripten_fetch_get_response_headers(fetch, headers.data(), headers.size());
    std::transform(headers.begin(), headers.end(), headers.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::size_t at = headers.find("retry-after:");
    if (at == std::string::npos) return 0;
    int seconds = 0;
    for (std::size_t i = at + 12; i < headers.size() && headers[i] != '\n'; ++i) {
        if (headers[i] >= '0' && headers[i] <= '9' && seconds < 1000000) seconds = seconds * 10 + (headers[i] - '0');
    }
    return seconds;
}

void Finished(emscripten_fetch_t* fetch, bool ok) {
    auto* const request = static_cast<TInFlight*>(fetch->userData);
    if (!stopped) {
        THttpAnswer answer;
        answer.id = request->id;
        if (fetch->numBytes > request->most) {
            answer.error = "the server's answer is larger than " + std::to_string(request->most) + " bytes";
        } else if (!ok && fetch->status == 0) {
            answer.error = "no answer from the server";
        } else {
            answer.status = fetch->status;
            answer.body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
            answer.retryAfterSeconds = RetryAfterSeconds(fetch);
        }
        Deliver(std::move(answer));
    }
    request->finished = true;
    --underWay;
    emscripten_fetch_close(fetch);
    if (request->startReturned) delete request;
}

void Succeeded(emscripten_fetch_t* fetch) { Finished(fetch, true); }
void Failed(emscripten_fetch_t* fetch) { Finished(fetch, false); }

}  // namespace

int StartHttpRequest(THttpRequest request) {
    const int id = ++lastId;
    auto* const inFlight = new TInFlight{id, request.mostAnswerBytes, {request.body.begin(), request.body.end()}};
    emscripten_fetch_attr_t attributes;
    emscripten_fetch_attr_init(&attributes);
    std::strncpy(attributes.requestMethod, request.method.c_str(), sizeof attributes.requestMethod - 1);
    attributes.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attributes.onsuccess = Succeeded;
    attributes.onerror = Failed;
    attributes.timeoutMSecs = static_cast<unsigned long>(request.timeoutMs);
    attributes.userData = inFlight;
    if (request.method == "POST") {
        attributes.requestData = inFlight->body.data();
        attributes.requestDataSize = inFlight->body.size();
    }
    const std::string contentType = request.contentType;
    const char* headers[] = {"Content-Type", contentType.c_str(), nullptr};
    if (!contentType.empty()) attributes.requestHeaders = headers;
    ++underWay;
    emscripten_fetch_t* const fetch = emscripten_fetch(&attributes, request.url.c_str());
    if (inFlight->finished) {
        delete inFlight;
    } else if (!fetch) {
        // Refused before it began: answered as a request that got no answer, so that whoever
        // waits on this id is not left waiting for good.
        --underWay;
        THttpAnswer answer;
        answer.id = id;
        answer.error = "the browser refused the request";
        Deliver(std::move(answer));
        delete inFlight;
    } else {
        inFlight->startReturned = true;
    }
    return id;
}

bool HttpBusy() { return underWay > 0; }

void StopHttpRequests() { stopped = true; }

#endif
