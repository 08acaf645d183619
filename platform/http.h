// Requests over HTTP or HTTPS to a server of the player's choosing, away from the frame
// loop: on the desktop a thread of its own makes them one after another (libcurl, with the
// system's certificates); in the browser the page does (fetch). A frame only hands a request
// over and takes the answers that have come: nothing here ever waits on the network.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct THttpRequest {
    std::string method = "GET";  // GET or POST
    std::string url;             // http:// or https:// only
    std::vector<std::uint8_t> body;
    std::string contentType;
    int timeoutMs = 20000;                  // the whole request, connection included
    std::size_t mostAnswerBytes = 1 << 20;  // a longer answer is cut off and counts as none
};

struct THttpAnswer {
    int id = 0;      // the request's, as StartHttpRequest gave it
    int status = 0;  // the HTTP status; 0 when no answer came (`error` says why)
    std::string body;
    std::string error;          // one line, for a log
    int retryAfterSeconds = 0;  // a server's Retry-After, when it gave one in seconds
};

// Hands a request over; its answer comes later through TakeHttpAnswer. The id is above 0.
// On the desktop redirects are not followed (a 3xx comes back as it is): a server of the
// player's choosing does not get to send the game elsewhere. In the browser the page only
// ever asks its own site, and the browser itself keeps an answer from another site away
// from the page (the score server allows no other origin).
int StartHttpRequest(THttpRequest request);

// An answer that has come, oldest first; false when none is waiting.
bool TakeHttpAnswer(THttpAnswer& answer);

// Whether a request is under way or waiting to be made.
bool HttpBusy();

// The program is ending: the request under way is given up at once and the rest dropped;
// returns within about a second however the server behaves.
void StopHttpRequests();

// A URL fit to send games to: http:// or https://, a host, no user name or password in it
// (a secret does not belong in a settings file), no spaces or control characters, and not
// too long. False with the reason in one line.
bool CheckServerAddress(const std::string& url, std::string& reason);
