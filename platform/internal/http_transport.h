// What the desktop's request thread (http.cpp) asks of the system's HTTP client, and what
// it gives the client in return: libcurl's transfer is http_transport.cpp, WinHTTP's on
// Windows http_transport_windows.cpp. One request at a time, made on that thread, with the
// promises of platform/http.h.
#pragma once

#include <string_view>

#include "platform/http.h"

// Once, before the first request (on the frame loop's thread).
void StartHttpTransport();

// Makes `request` and waits for its answer: redirects not followed, the whole request
// within its timeoutMs, an answer past its mostAnswerBytes read no further and taken as
// none. Gives up at once when woken by InterruptHttpRequest, and at its next chance
// whenever HttpRequestAbandoned holds. No answer: status 0 and one line in `error`.
THttpAnswer PerformHttpRequest(int id, const THttpRequest& request);

// From the thread that ends the program, once HttpRequestAbandoned holds: wakes the wait
// of the request under way, if one is, whatever the server is doing.
void InterruptHttpRequest();

// True from the moment the program ends its requests (StopHttpRequests).
bool HttpRequestAbandoned();

// The seconds a header line of an answer ("Retry-After: 120\r\n") asks to wait before the
// next try: 0 when the header is in another form than a number of seconds, -1 when the
// line is some other header. Both clients read the header by this one rule.
int RetryAfterOfHeaderLine(std::string_view line);
