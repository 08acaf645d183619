// The routes of the API and the log line of each request.
#include "server/api.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include "records/replay_file.h"

namespace {

using nlohmann::json;

// The JSON answers of the routes end here, refusals included, so status, content type and the
// closing newline are set in one place.
void Answer(httplib::Response& response, int status, const json& body) {
    response.status = status;
    response.set_content(body.dump() + "\n", "application/json");
}

// Gives a failure the one shape clients parse, {"error": "..."}. The body it sets also keeps the
// error handler in Register from putting its own text in place of this one.
void Refuse(httplib::Response& response, int status, const std::string& error) {
    Answer(response, status, json{{"error", error}});
}

// A query number: digits only, within its bounds; `fallback` when the key is missing.
bool QueryNumber(const httplib::Request& request, const char* key, std::int64_t fallback, std::int64_t most,
                 std::int64_t& value) {
    // A missing key is not an error, but a key given with empty text is: from_chars finds no
    // digits in it. On a false return `value` is left untouched.
    if (!request.has_param(key)) {
        value = fallback;
        return true;
    }
    const std::string text = request.get_param_value(key);
    std::int64_t parsed = 0;
    // from_chars skips no spaces and takes no plus sign, and it reports a number too big for 64
    // bits as an error. It does stop quietly at the first other character, so "20x" is caught only
    // by comparing `end`, and "-5" only by the sign check.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size() || parsed < 0 || parsed > most) return false;
    value = parsed;
    return true;
}

// The error said for an answer the library made itself.
std::string StatusText(int status) {
    // Reached only for answers with an empty body; a route's own refusal keeps its more exact
    // words.
    switch (status) {
        case 400: return "the request is not one this server reads";
        case 404: return "no such page";
        case 405: return "not a method of this page";
        case 408: return "the request did not arrive in time";
        case 413: return "a replay is at most 1 MiB";
        case 414: return "the address is too long";
        case 416: return "no such range";
        default: return "error " + std::to_string(status);
    }
}

// The JSON of one submission, shared by Status and by Submit's answer to a duplicate. Fields
// appear as they gain meaning: a pending one has no "verified", only a refused one has "reason",
// and only a listed one has score, frames and name.
json SubmissionJson(const TSubmission& submission) {
    json body = {{"id", submission.id},
                 {"status", submission.status},
                 {"version", submission.version},
                 {"submitted", IsoTime(submission.submittedMs)},
                 {"file", "/api/v1/replays/" + submission.id + "/file"}};
    if (submission.status != "pending") body["verified"] = IsoTime(submission.verifiedMs);
    if (submission.status == "refused") body["reason"] = submission.reason;
    if (submission.status == "listed") {
        body["score"] = submission.score;
        body["frames"] = submission.frames;
        body["name"] = submission.name;
    }
    return body;
}

}  // namespace

// The rate limit is built from settings_, not from the parameter, which has been moved from by
// then. Members are initialised in the order the class declares them, so settings_ must stay
// declared before rateLimit_.
TScoreApi::TScoreApi(TScoreStore& store, TMetrics& metrics, TApiSettings settings, std::function<void()> wakeWorkers)
    : store_(store),
      metrics_(metrics),
      settings_(std::move(settings)),
      rateLimit_(settings_.submissionsPerMinute),
      ranking_(store),
      wakeWorkers_(std::move(wakeWorkers)) {}

// The address the rate limit counts by and the log shows, so both speak of the same client.
std::string TScoreApi::ClientAddress(const httplib::Request& request) const {
    // Behind the proxy of this machine, the client is the last address the proxy added;
    // anything before it is what the client claimed, and is not believed.
    if (settings_.behindProxy && (request.remote_addr == "127.0.0.1" || request.remote_addr == "::1")) {
        const std::string forwarded = request.get_header_value("X-Forwarded-For");
        const std::size_t comma = forwarded.rfind(',');
        std::string last = forwarded.substr(comma == std::string::npos ? 0 : comma + 1);
        last.erase(0, last.find_first_not_of(' '));
        // Only characters an address can hold get through, so header text cannot put spaces or
        // line breaks into the log line.
        if (!last.empty() && last.size() <= 45 &&
            last.find_first_not_of("0123456789abcdefABCDEF.:") == std::string::npos)
            return last;
    }
    return request.remote_addr;
}

void TScoreApi::Register(TGuardedServer& server) {
    server.set_payload_max_length(kMostReplayUploadBytes);
    // The form with a content reader runs the handler before the body is read, which lets Submit
    // turn a client away without receiving the upload.
    server.Post("/api/v1/replays", [this](const httplib::Request& request, httplib::Response& response,
                                          const httplib::ContentReader& reader) { Submit(request, response, reader); });
    // The pattern must match the whole path, so "/file" goes to the next route. The captured 64
    // lower-case hex digits have the form Sha256Hex produces, and the handlers read them as
    // matches[1].
    server.Get(R"(/api/v1/replays/([0-9a-f]{64}))",
               [this](const httplib::Request& request, httplib::Response& response) { Status(request, response); });
    server.Get(R"(/api/v1/replays/([0-9a-f]{64})/file)",
               [this](const httplib::Request& request, httplib::Response& response) { File(request, response); });
    server.Get("/api/v1/table",
               [this](const httplib::Request& request, httplib::Response& response) { Table(request, response); });
    server.Get("/healthz", [this](const httplib::Request&, httplib::Response& response) {
        // A negative count is how the store says it could not answer; zero is a healthy empty
        // queue.
        if (store_.PendingCount() < 0)
            Refuse(response, 503, "the database does not answer");
        else
            Answer(response, 200, json{{"status", "ok"}, {"verifierVersion", settings_.verifierVersion}});
    });
    server.Get("/metrics", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content(metrics_.Text(store_.PendingCount()), "text/plain; version=0.0.4");
    });
    // Every error is JSON too; the library's own (400, 404, 413, 414) come with no body.
    server.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& response) {
            if (response.body.empty()) Refuse(response, response.status, StatusText(response.status));
            return httplib::Server::HandlerResponse::Handled;
        }));
    // The client gets a fixed sentence; what the exception said is not passed on.
    server.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
        Refuse(response, 500, "the server failed");
    });
    // Runs once the answer is settled, so the status counted and logged is the final one, whether
    // a route, the library or the exception handler chose it.
    server.set_logger([this](const httplib::Request& request, const httplib::Response& response) {
        metrics_.CountRequest(response.status);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                                    TGuardedServer::RequestStarted())
                              .count();
        // The path is the client's: only its printable bytes are logged, and not too many.
        std::string path;
        // A space becomes '?' as well, so the path stays one field of the line: "/a b" is logged
        // as "/a?b". Bytes above 126 fail one of the two comparisons whether char is signed or
        // not.
        for (const char byte : request.path.substr(0, 200)) path += (byte > ' ' && byte < 127) ? byte : '?';
        char line[400];
        // snprintf cuts a line that would not fit, so a long one loses its end and never overruns
        // the buffer.
        std::snprintf(line, sizeof line, "%s %s %s %d %zu B %.1f ms", ClientAddress(request).c_str(),
                      request.method.substr(0, 10).c_str(), path.c_str(), response.status, response.body.size(), ms);
        LogLine(line);
    });
}

// The checks run from cheap to costly: rate limit, size, completeness, decoding, version, and only
// then the hash and the store. Each refusal returns at once, so nothing reaches the store unless
// it decoded as a replay of the verifier's version.
void TScoreApi::Submit(const httplib::Request& request, httplib::Response& response,
                       const httplib::ContentReader& reader) {
    int retryAfter = 0;
    if (!rateLimit_.Allow(ClientAddress(request), std::chrono::steady_clock::now(), retryAfter)) {
        metrics_.CountSubmission("rate_limited");
        response.set_header("Retry-After", std::to_string(retryAfter));
        // The body has not been read. On a connection kept open its bytes would be taken for the
        // start of the next request.
        response.set_header("Connection", "close");
        Refuse(response, 429, "too many replays from this address; try again in " + std::to_string(retryAfter) + " s");
        return;
    }
    std::vector<std::uint8_t> bytes;
    bool tooBig = false;
    const bool whole = reader([&](const char* data, std::size_t length) {
        // Checked before the piece is added, so `bytes` never grows past the limit; a body of
        // exactly the limit is accepted. Returning false stops the reader.
        if (bytes.size() + length > kMostReplayUploadBytes) {
            tooBig = true;
            return false;
        }
        bytes.insert(bytes.end(), data, data + length);
        return true;
    });
    // Must come before the test of `whole`, because stopping the reader makes it report failure
    // too. The 413 status covers the case where the library itself applied the limit set in
    // Register.
    if (tooBig || response.status == 413) {
        metrics_.CountSubmission("too_big");
        response.set_header("Connection", "close");
        Refuse(response, 413, "a replay is at most 1 MiB");
        return;
    }
    // A body cut short is either a timeout (408) or a broken transfer (400), and the rest of the
    // connection cannot be relied on to start a new request.
    if (!whole) {
        response.set_header("Connection", "close");
        Refuse(response, TGuardedServer::RequestTimedOut() ? 408 : 400, "the replay did not arrive whole");
        return;
    }
    TReplay replay;
    std::string error;
    if (!DecodeReplay(bytes, replay, error)) {
        metrics_.CountSubmission("unreadable");
        Refuse(response, 400, error);
        return;
    }
    // The versions must be equal as text; no older or newer one is taken as compatible.
    if (replay.gameVersion != settings_.verifierVersion) {
        metrics_.CountSubmission("wrong_version");
        std::string version;
        // The version is text from the upload. Besides keeping the message short and printable,
        // this keeps out bytes that are not UTF-8, on which the JSON library's dump() throws.
        for (const char byte : replay.gameVersion.substr(0, 32)) version += (byte > ' ' && byte < 127) ? byte : '?';
        Refuse(response, 422, "recorded by version " + version + "; this server checks " + settings_.verifierVersion);
        return;
    }
    // The id is the hash of the contents, so the same file sent twice gets the same id and the
    // store can answer Exists.
    const std::string id = Sha256Hex(bytes);
    TSubmission existing;
    switch (store_.Submit(id, bytes, replay.gameVersion, NowMs(), existing)) {
        case TStoreAnswer::Done:
            // 202 rather than 200: the replay is stored but not yet verified, and the client
            // follows the Location address to learn the outcome.
            metrics_.CountSubmission("accepted");
            response.set_header("Location", "/api/v1/replays/" + id);
            Answer(response, 202, json{{"id", id}, {"status", "pending"}});
            // Called only after the store has taken the replay, so a worker that wakes has
            // something to find.
            wakeWorkers_();
            return;
        case TStoreAnswer::Exists:
            metrics_.CountSubmission("duplicate");
            response.set_header("Location", "/api/v1/replays/" + id);
            // A repeated upload is not an error. It gets the stored submission as it stands now,
            // which may already be listed or refused.
            Answer(response, 200, SubmissionJson(existing));
            return;
        default: Refuse(response, 503, "the database does not answer; try again later"); return;
    }
}

void TScoreApi::Status(const httplib::Request& request, httplib::Response& response) {
    TSubmission submission;
    switch (store_.Find(request.matches[1], submission)) {
        case TStoreAnswer::Done: {
            json body = SubmissionJson(submission);
            // Where a listed game stands in the table (the game says so to its player).
            std::int64_t rank = 0, total = 0;
            // If the ranking cannot give a place, the answer is still 200, only without "rank" and
            // "total"; clients must treat both as optional.
            if (submission.status == "listed" && ranking_.RankOf(submission.id, rank, total)) {
                body["rank"] = rank;
                body["total"] = total;
            }
            Answer(response, 200, body);
            return;
        }
        case TStoreAnswer::Missing: Refuse(response, 404, "no such replay"); return;
        default: Refuse(response, 503, "the database does not answer; try again later"); return;
    }
}

void TScoreApi::File(const httplib::Request& request, httplib::Response& response) {
    const std::string id = request.matches[1];
    std::vector<std::uint8_t> bytes;
    switch (store_.ReplayFile(id, bytes)) {
        case TStoreAnswer::Done:
            // The id can go into the quoted header as it is, since the route lets only hex digits
            // through.
            response.set_header("Content-Disposition", "attachment; filename=\"" + id + ".replay\"");
            response.set_content(std::string(bytes.begin(), bytes.end()), "application/octet-stream");
            return;
        case TStoreAnswer::Missing: Refuse(response, 404, "no such replay"); return;
        default: Refuse(response, 503, "the database does not answer; try again later"); return;
    }
}

void TScoreApi::Table(const httplib::Request& request, httplib::Response& response) {
    std::int64_t limit = 0, offset = 0;
    // A limit of 5000000000 or "abc" is refused here, while one merely outside the page size is
    // corrected below.
    if (!QueryNumber(request, "limit", 20, 1000000000, limit) ||
        !QueryNumber(request, "offset", 0, 1000000000000, offset)) {
        Refuse(response, 400, "limit and offset are whole numbers");
        return;
    }
    // limit=0 becomes 1, and anything above kMostTableLimit becomes kMostTableLimit. The answer
    // repeats the corrected value, so a client can step its offset by what was really used.
    limit = std::clamp<std::int64_t>(limit, 1, kMostTableLimit);
    std::vector<TRankedEntry> entries;
    std::int64_t total = 0;
    if (!ranking_.Page(static_cast<int>(limit), offset, entries, total)) {
        Refuse(response, 503, "the database does not answer; try again later");
        return;
    }
    // Made an array from the start, so that a page past the end gives [] and not null.
    json rows = json::array();
    for (const auto& [rank, entry] : entries) {
        rows.push_back({{"rank", rank},
                        {"name", entry.name},
                        {"score", entry.score},
                        {"frames", entry.frames},
                        {"date", IsoTime(entry.submittedMs)},
                        {"id", entry.id}});
    }
    Answer(response, 200, json{{"total", total}, {"limit", limit}, {"offset", offset}, {"entries", rows}});
}

// Milliseconds since 1970 as UTC text: 1234 gives "1970-01-01T00:00:01.234Z". The split into
// seconds and remainder expects a value of zero or more.
std::string IsoTime(std::int64_t milliseconds) {
    const std::time_t seconds = static_cast<std::time_t>(milliseconds / 1000);
    // gmtime_r fills this local tm, where gmtime would share one buffer between threads.
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(milliseconds % 1000));
    return text;
}

// Wall-clock time, because it is stored and shown as a date. It can jump when the system clock is
// set, so durations here use steady_clock instead.
std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// SHA-256 gives 32 bytes, hence 64 lower-case digits. The routes match exactly that form, so
// upper-case digits here would make every id unreachable.
std::string Sha256Hex(std::span<const std::uint8_t> bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int index = 0; index < length; ++index) {
        // High half first: the byte 0xA7 becomes "a7".
        text += hex[digest[index] >> 4];
        text += hex[digest[index] & 15];
    }
    return text;
}

void LogLine(const std::string& line) {
    // Time, text and newline are joined beforehand so that a single fwrite carries the whole line.
    const std::string text = IsoTime(NowMs()) + " " + line + "\n";
    // One write per line, so lines of different threads never mix.
    [[maybe_unused]] const std::size_t written = std::fwrite(text.data(), 1, text.size(), stderr);
}
