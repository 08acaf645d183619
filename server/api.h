// The score server's HTTP API (docs/score-server.md has the reference):
//
//   POST /api/v1/replays           a replay as the body (at most 1 MiB): 202 {id, status}
//   GET  /api/v1/replays/{id}      its state: pending, listed or refused (with the reason)
//   GET  /api/v1/replays/{id}/file the replay itself, to watch or check again
//   GET  /api/v1/table             listed entries by score, ?limit=N (at most 100)&offset=K
//   GET  /healthz, GET /metrics
//
// An id is the SHA-256 of the replay's bytes in hex: the same file twice is one entry, and
// an id is only ever a key in the database, never part of a path.
#pragma once

#include <functional>
#include <string>

#include "server/http_server.h"
#include "server/metrics.h"
#include "server/rate_limit.h"
#include "server/ranking.h"
#include "server/store.h"

constexpr std::size_t kMostReplayUploadBytes = 1u << 20;
constexpr int kMostTableLimit = 100;

struct TApiSettings {
    std::string verifierVersion;  // replays of another version are refused at once
    int submissionsPerMinute = 10;
    bool behindProxy = false;
};

class TScoreApi {
public:
    TScoreApi(TScoreStore& store, TMetrics& metrics, TApiSettings settings, std::function<void()> wakeWorkers);
    // Adds the routes, the error pages and the log line per request to `server`.
    void Register(TGuardedServer& server);

private:
    void Submit(const httplib::Request& request, httplib::Response& response, const httplib::ContentReader& reader);
    void Status(const httplib::Request& request, httplib::Response& response);
    void File(const httplib::Request& request, httplib::Response& response);
    void Table(const httplib::Request& request, httplib::Response& response);
    std::string ClientAddress(const httplib::Request& request) const;

    TScoreStore& store_;
    TMetrics& metrics_;
    TApiSettings settings_;
    TRateLimit rateLimit_;
    TRanking ranking_;
    std::function<void()> wakeWorkers_;
};

// "2026-12-17T19:31:00.123Z" for milliseconds since 1970.
std::string IsoTime(std::int64_t milliseconds);
// Milliseconds since 1970 now.
std::int64_t NowMs();
// The SHA-256 of `bytes`, 64 hex digits.
std::string Sha256Hex(std::span<const std::uint8_t> bytes);
// A line on stderr, after the time: the server's log.
void LogLine(const std::string& line);
