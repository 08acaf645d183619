// HTTP on the desktop through libcurl (with the system's certificates): one request, made
// and waited for on http.cpp's request thread. Windows has its own client instead
// (http_transport_windows.cpp); the browser asks the page (http.cpp).
#include "platform/internal/http_transport.h"

#ifndef __EMSCRIPTEN__

#include <curl/curl.h>

#include <mutex>
#include <string>

namespace {

// What the request under way waits in, for InterruptHttpRequest to wake (under its mutex).
std::mutex multiMutex;
CURLM* waitingIn = nullptr;

struct TTransfer {
    std::string body;
    std::size_t most = 0;
    bool tooLarge = false;
    int retryAfter = 0;
};

std::size_t TakeBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<TTransfer*>(user);
    const std::size_t bytes = size * count;
    if (transfer.body.size() + bytes > transfer.most) {
        transfer.tooLarge = true;
        return 0;  // ends the transfer
    }
    transfer.body.append(data, bytes);
    return bytes;
}

std::size_t TakeHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<TTransfer*>(user);
    const std::size_t bytes = size * count;
    const int seconds = RetryAfterOfHeaderLine(std::string_view(data, bytes));
    if (seconds >= 0) transfer.retryAfter = seconds;
    return bytes;
}

// Asked by libcurl while it works: a request to give up is answered at once, whatever the
// server is doing (a connection that never answers included).
int KeepGoing(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return HttpRequestAbandoned() ? 1 : 0; }

}  // namespace

void StartHttpTransport() { curl_global_init(CURL_GLOBAL_DEFAULT); }

void InterruptHttpRequest() {
    std::lock_guard<std::mutex> lock(multiMutex);
    if (waitingIn) curl_multi_wakeup(waitingIn);
}

THttpAnswer PerformHttpRequest(int id, const THttpRequest& request) {
    THttpAnswer answer;
    answer.id = id;
    CURL* const curl = curl_easy_init();
    if (!curl) {
        answer.error = "cannot start a request";
        return answer;
    }
    TTransfer transfer;
    transfer.most = request.mostAnswerBytes;
    curl_slist* headers = nullptr;
    if (!request.contentType.empty())
        headers = curl_slist_append(headers, ("Content-Type: " + request.contentType).c_str());
    headers = curl_slist_append(headers, "Expect:");  // no waiting for a "100 Continue"
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 5000L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeoutMs));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Vorrakai");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, TakeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, TakeHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, KeepGoing);
    if (request.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    // Waited for in a multi handle of its own, so that the program ending can wake the wait
    // at once (curl_multi_wakeup) rather than at libcurl's next look at the progress, which
    // on a connection that says nothing comes only about once a second.
    CURLcode result = CURLE_FAILED_INIT;
    CURLM* const multi = curl_multi_init();
    if (multi && curl_multi_add_handle(multi, curl) == CURLM_OK) {
        {
            std::lock_guard<std::mutex> lock(multiMutex);
            waitingIn = multi;
        }
        int running = 1;
        while (running > 0 && !HttpRequestAbandoned()) {
            if (curl_multi_perform(multi, &running) != CURLM_OK) break;
            if (running > 0) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        {
            std::lock_guard<std::mutex> lock(multiMutex);
            waitingIn = nullptr;
        }
        result = HttpRequestAbandoned() ? CURLE_ABORTED_BY_CALLBACK : CURLE_RECV_ERROR;
        int left = 0;
        while (const CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE) result = message->data.result;
        }
        curl_multi_remove_handle(multi, curl);
    }
    if (multi) curl_multi_cleanup(multi);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (transfer.tooLarge) {
        answer.error = "the server's answer is larger than " + std::to_string(request.mostAnswerBytes) + " bytes";
    } else if (result != CURLE_OK) {
        answer.error = curl_easy_strerror(result);
    } else {
        answer.status = static_cast<int>(status);
        answer.body = std::move(transfer.body);
        answer.retryAfterSeconds = transfer.retryAfter;
    }
    return answer;
}

#endif
