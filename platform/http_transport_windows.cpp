// HTTP on Windows through WinHTTP, the system's own client (winhttp.dll, on every Windows),
// with the system's certificates: one request, made and waited for on http.cpp's request
// thread. WinHTTP runs here in its asynchronous mode, so that each step of a request ends in
// a wait of the thread's own, which gives up at once when the program ends or the
// request's time is up, whatever the server is doing (a connection that never answers
// included); closing the request then cancels what WinHTTP had under way.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/internal/http_transport.h"
#include "platform/internal/windows_text.h"

namespace {

using TClock = std::chrono::steady_clock;

// What WinHTTP reports of one request, from its own threads. It lives as long as the
// request's handle does: WinHTTP may still report on a request after the request thread
// has given it up, until it says that the handle is closing (see Report). The buffers
// WinHTTP reads from and writes into live here for the same reason.
struct TExchange {
    bool finished = false;  // the step under way has ended
    DWORD error = 0;        // with this error (ERROR_WINHTTP_*), or 0
    DWORD bytes = 0;        // and this many bytes read
    std::vector<char> body;
    std::vector<char> chunk;
};

// The lock and the wake-up of every exchange: one request is under way at a time, and the
// program ending must reach its wait (InterruptHttpRequest). Never destroyed: WinHTTP may
// report on a request given up while the program exits.
std::mutex& exchangeMutex = *new std::mutex;
std::condition_variable& exchangeWake = *new std::condition_variable;

HINTERNET session = nullptr;

// The most an answer is read in at a time.
constexpr std::size_t kMostChunkBytes = 64 * 1024;
// As libcurl is told on the desktop: a server that does not even take the connection is
// given up on soon.
constexpr DWORD kConnectTimeoutMs = 5000;

struct TCloseHandle {
    void operator()(void* handle) const { WinHttpCloseHandle(handle); }
};
using THandle = std::unique_ptr<void, TCloseHandle>;

// Called by WinHTTP on its own threads, or inside the call that started a step when the
// step ends at once. The request's context is the exchange's shared owner, dropped when
// the handle closes: nothing is reported on that handle after that.
void CALLBACK Report(HINTERNET, DWORD_PTR context, DWORD status, LPVOID information, DWORD length) {
    if (context == 0) return;
    auto* const owner = reinterpret_cast<std::shared_ptr<TExchange>*>(context);
    if (status == WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING) {
        delete owner;
        return;
    }
    TExchange& exchange = **owner;
    {
        std::lock_guard<std::mutex> lock(exchangeMutex);
        switch (status) {
            case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
            case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE: break;
            case WINHTTP_CALLBACK_STATUS_READ_COMPLETE: exchange.bytes = length; break;
            case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
                exchange.error = static_cast<WINHTTP_ASYNC_RESULT*>(information)->dwError;
                break;
            default: return;
        }
        exchange.finished = true;
    }
    exchangeWake.notify_all();
}

// One line for a log, in the words the libcurl build's lines use where they can.
std::string Describe(DWORD error) {
    switch (error) {
        case ERROR_WINHTTP_CANNOT_CONNECT: return "Could not connect to server";
        case ERROR_WINHTTP_NAME_NOT_RESOLVED: return "Could not resolve host name";
        case ERROR_WINHTTP_TIMEOUT: return "Timeout was reached";
        case ERROR_WINHTTP_CONNECTION_ERROR: return "the connection to the server was lost";
        case ERROR_WINHTTP_INVALID_SERVER_RESPONSE: return "the server's answer is not HTTP";
        case ERROR_WINHTTP_HEADER_SIZE_OVERFLOW: return "the server's headers are too long";
        case ERROR_WINHTTP_SECURE_FAILURE:
        case ERROR_WINHTTP_SECURE_INVALID_CA:
        case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
        case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
        case ERROR_WINHTTP_SECURE_CERT_REVOKED:
        case ERROR_WINHTTP_SECURE_INVALID_CERT: return "the server's certificate is not one the system trusts";
        case ERROR_WINHTTP_OPERATION_CANCELLED: return "the request was given up";
        case ERROR_WINHTTP_INVALID_URL:
        case ERROR_WINHTTP_UNRECOGNIZED_SCHEME: return "the address cannot be asked";
        default: return "the request failed (WinHTTP error " + std::to_string(error) + ")";
    }
}

// Starts a step of the request with `start` and waits for WinHTTP to report its end.
// Empty when it went well (the bytes it read in `bytes`), otherwise why it did not.
template <typename TStart>
std::string Step(TExchange& exchange, TClock::time_point deadline, DWORD& bytes, TStart start) {
    {
        std::lock_guard<std::mutex> lock(exchangeMutex);
        exchange.finished = false;
        exchange.error = 0;
        exchange.bytes = 0;
    }
    // A step may end inside the call that starts it: a server that trickles its answer in
    // would then never be caught waiting past the time, so none starts after it.
    if (TClock::now() >= deadline) return "Timeout was reached";
    if (!start()) return Describe(GetLastError());
    std::unique_lock<std::mutex> lock(exchangeMutex);
    exchangeWake.wait_until(lock, deadline, [&] { return exchange.finished || HttpRequestAbandoned(); });
    if (HttpRequestAbandoned()) return "the request was given up";
    if (!exchange.finished) return "Timeout was reached";
    if (exchange.error != 0) return Describe(exchange.error);
    bytes = exchange.bytes;
    return "";
}

// The answer's headers, one line each, in the order the server sent them.
std::vector<std::string> HeaderLines(HINTERNET request) {
    DWORD size = 0;
    WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                        &size, WINHTTP_NO_HEADER_INDEX);
    std::vector<std::string> lines;
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return lines;
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size,
                             WINHTTP_NO_HEADER_INDEX))
        return lines;
    text.resize(size / sizeof(wchar_t));
    const std::string all = Utf8Text(text);
    for (std::size_t at = 0; at < all.size();) {
        const std::size_t end = std::min(all.find("\r\n", at), all.size());
        lines.push_back(all.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

}  // namespace

void StartHttpTransport() {
    session = WinHttpOpen(L"Vorrakai", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                          WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
    if (!session) return;
    // TLS 1.2 and later where the system has them (Windows 7 offers only TLS 1.0 unless
    // asked); a system that knows neither keeps its own choice.
    for (DWORD protocols :
         std::initializer_list<DWORD>{WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3,
                                      WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2}) {
        if (WinHttpSetOption(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) break;
    }
}

void InterruptHttpRequest() {
    { std::lock_guard<std::mutex> lock(exchangeMutex); }
    exchangeWake.notify_all();
}

THttpAnswer PerformHttpRequest(int id, const THttpRequest& request) {
    THttpAnswer answer;
    answer.id = id;
    const TClock::time_point deadline = TClock::now() + std::chrono::milliseconds(std::max(request.timeoutMs, 0));
    if (!session) {
        answer.error = "cannot start a request: WinHTTP is not working";
        return answer;
    }

    // The address's parts, pointing into `url`.
    const std::wstring url = WidePath(request.url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts) ||
        (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) ||
        parts.dwHostNameLength == 0) {
        answer.error = "the address cannot be asked";
        return answer;
    }
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) +
                        std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (path.empty() || path[0] != L'/') path.insert(0, L"/");

    const THandle connection(WinHttpConnect(session, host.c_str(), parts.nPort, 0));
    const std::wstring method = request.method == "POST" ? L"POST" : L"GET";
    THandle handle;
    if (connection) {
        handle.reset(WinHttpOpenRequest(connection.get(), method.c_str(), path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                        WINHTTP_DEFAULT_ACCEPT_TYPES,
                                        parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0));
    }
    if (!handle) {
        answer.error = "cannot start a request (" + Describe(GetLastError()) + ")";
        return answer;
    }
    HINTERNET const requestHandle = handle.get();
    // A server of the player's choosing does not get to send the game elsewhere, nor to
    // learn the player's Windows sign-in, nor to keep cookies with it. Each request has a
    // connection of its own, closed with its answer, as on the desktop: the game asks
    // seldom, and a connection kept open would hold one of the server's threads for
    // nothing.
    DWORD redirects = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    DWORD signIn = WINHTTP_AUTOLOGON_SECURITY_LEVEL_HIGH;
    DWORD features = WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_KEEP_ALIVE;
    WinHttpSetOption(requestHandle, WINHTTP_OPTION_REDIRECT_POLICY, &redirects, sizeof redirects);
    WinHttpSetOption(requestHandle, WINHTTP_OPTION_AUTOLOGON_POLICY, &signIn, sizeof signIn);
    WinHttpSetOption(requestHandle, WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof features);
    // WinHTTP's own limits are each a step's; the whole request's is the deadline above,
    // which they must not come before.
    const int wholeMs = std::max(request.timeoutMs, 1);
    WinHttpSetTimeouts(requestHandle, wholeMs, static_cast<int>(std::min<DWORD>(kConnectTimeoutMs, wholeMs)), wholeMs,
                       wholeMs);

    // From here on WinHTTP reports to the exchange; its owner goes with the handle.
    if (WinHttpSetStatusCallback(requestHandle, Report,
                                 WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES,
                                 0) == WINHTTP_INVALID_STATUS_CALLBACK) {
        answer.error = "cannot start a request (" + Describe(GetLastError()) + ")";
        return answer;
    }
    const auto exchange = std::make_shared<TExchange>();
    exchange->body.assign(request.body.begin(), request.body.end());
    auto* const owner = new std::shared_ptr<TExchange>(exchange);
    DWORD_PTR context = reinterpret_cast<DWORD_PTR>(owner);
    if (!WinHttpSetOption(requestHandle, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context)) {
        delete owner;
        answer.error = "cannot start a request (" + Describe(GetLastError()) + ")";
        return answer;
    }

    std::wstring headers;
    if (!request.contentType.empty()) headers = L"Content-Type: " + WidePath(request.contentType) + L"\r\n";
    const DWORD bodyBytes = static_cast<DWORD>(exchange->body.size());
    DWORD bytes = 0;
    std::string failure = Step(*exchange, deadline, bytes, [&] {
        return WinHttpSendRequest(requestHandle, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                                  static_cast<DWORD>(headers.size()),
                                  bodyBytes ? exchange->body.data() : WINHTTP_NO_REQUEST_DATA, bodyBytes, bodyBytes,
                                  context);
    });
    if (failure.empty())
        failure = Step(*exchange, deadline, bytes, [&] { return WinHttpReceiveResponse(requestHandle, nullptr); });
    // The answer, read as it comes, but not a byte past its bound. (Read at once, without
    // asking first how much has come: Wine answers that question by waiting on the
    // connection inside the call, where nothing could give it up.)
    std::string body;
    bool tooLarge = false;
    while (failure.empty()) {
        const std::size_t room = request.mostAnswerBytes - std::min(body.size(), request.mostAnswerBytes);
        exchange->chunk.resize(room < kMostChunkBytes ? room + 1 : kMostChunkBytes);
        DWORD read = 0;
        failure = Step(*exchange, deadline, read, [&] {
            return WinHttpReadData(requestHandle, exchange->chunk.data(), static_cast<DWORD>(exchange->chunk.size()),
                                   nullptr);
        });
        if (!failure.empty() || read == 0) break;
        if (read > room) {
            tooLarge = true;
            break;
        }
        body.append(exchange->chunk.data(), std::min<std::size_t>(read, exchange->chunk.size()));
    }

    if (tooLarge) {
        answer.error = "the server's answer is larger than " + std::to_string(request.mostAnswerBytes) + " bytes";
    } else if (!failure.empty()) {
        answer.error = failure;
    } else {
        DWORD status = 0, size = sizeof status;
        WinHttpQueryHeaders(requestHandle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                            WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
        answer.status = static_cast<int>(status);
        answer.body = std::move(body);
        for (const std::string& line : HeaderLines(requestHandle)) {
            const int seconds = RetryAfterOfHeaderLine(line);
            if (seconds >= 0) answer.retryAfterSeconds = seconds;
        }
    }
    // The handles close here: whatever WinHTTP still had under way for this request is
    // cancelled, and the exchange goes once it says so.
    return answer;
}
