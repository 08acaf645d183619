// The world's table: the settings, the outbox, the table kept from the last run, and the
// requests the frame loop hands over and takes back.
#include "records/online.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/browser.h"
#include "platform/clock.h"
#include "platform/http.h"

namespace {

constexpr std::string_view kServerLabel = "server ";
constexpr std::string_view kSendOn = "send on";
constexpr std::string_view kSendOff = "send off";
constexpr const char* kOutbox = "outbox/";
constexpr const char* kWorldCacheFile = "world-table.txt";
constexpr std::size_t kNameLimit = 21;

// Games waiting beyond this many: the oldest goes (a player offline for weeks).
constexpr std::size_t kMostQueued = 32;
// The world's table is asked for at most this often (ms).
constexpr int kTableEveryMs = 60000;
// A game the server could not take is tried again after this long, doubled each time it
// fails again, up to the last (ms).
constexpr int kFirstRetryMs = 5000;
constexpr int kLastRetryMs = 10 * 60 * 1000;
// After a game is sent, how it fared is asked this often, for this long (ms).
constexpr int kStatusEveryMs = 2000;
constexpr int kStatusForMs = 3 * 60 * 1000;
// No answer the game reads is longer than these (bytes).
constexpr std::size_t kMostTableAnswer = 64 * 1024;
constexpr std::size_t kMostSmallAnswer = 16 * 1024;

struct TOnline {
    bool started = false;
    TOnlineSettings settings;
    TWorldTable world;
    // A request under way of each kind (0: none), and what it concerns.
    int uploadId = 0;
    std::string uploadFile;
    int tableId = 0;
    int statusId = 0;
    // When the next game may be sent, and the wait after the next failure.
    std::int64_t nextUploadMs = 0;
    int retryMs = kFirstRetryMs;
    std::int64_t tableAskedMs = -kTableEveryMs;
    bool tableAskedOnce = false;
    // The last game sent, while its place is asked for.
    std::string lastGameId;
    std::int64_t lastGameSentMs = 0;
    std::int64_t nextStatusMs = 0;
    std::string lastGameLine;
    // Said once until it goes well again: a server that stays down is one line, not one a
    // minute.
    bool tableFailureSaid = false;
    bool uploadFailureSaid = false;
    // Whether the outbox may hold a game: it is looked at once at the start and after each
    // game queued or answered, not listed again every frame while it is empty.
    bool outboxMayHold = true;
};
TOnline online;

void Say(const std::string& line) { std::fprintf(stderr, "Vorrakai: %s\n", line.c_str()); }

// Only the first line of what a server says, and only its printable characters.
std::string OneLine(const std::string& text) {
    std::string line;
    for (const char character : text) {
        if (character == '\n' || line.size() >= 200) break;
        const auto byte = static_cast<unsigned char>(character);
        if (byte >= ' ' && byte < 0x7F) line += character;
    }
    return line;
}

std::int64_t NowMs() { return ElapsedMilliseconds(); }

std::string ServerBase() {
    std::string base = RunsInBrowser() ? PageScoresServer() : online.settings.server;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

// The outbox's games, oldest first: "<13 digits of ms>-<16 hex digits>.replay".
bool IsOutboxName(const std::string& name) {
    if (name.size() != 13 + 1 + 16 + 7 || !name.ends_with(".replay") || name[13] != '-') return false;
    for (std::size_t i = 0; i < 13; ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
    }
    for (std::size_t i = 14; i < 30; ++i) {
        if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'f'))) return false;
    }
    return true;
}

std::vector<std::string> Outbox() {
    std::vector<std::string> games;
    for (const std::string& name : ListFolder(kOutbox)) {
        if (IsOutboxName(name)) games.push_back(name);
    }
    std::sort(games.begin(), games.end());
    return games;
}

std::string HashHex(std::span<const std::uint8_t> bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const std::uint8_t byte : bytes) {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::string Ordinal(std::int64_t number) {
    const std::int64_t lastTwo = number % 100, last = number % 10;
    const char* suffix = (lastTwo >= 11 && lastTwo <= 13) ? "th"
                         : last == 1                      ? "st"
                         : last == 2                      ? "nd"
                         : last == 3                      ? "rd"
                                                          : "th";
    return std::to_string(number) + suffix;
}

// --- The world's table kept for the next start: "fetched MS", then "RANK SCORE NAME" ---

void LoadWorldCache() {
    online.world = TWorldTable{};
    TFileReader file;
    if (!file.Open(kWorldCacheFile)) return;
    TWorldTable read;
    const std::string first = file.ReadLine();
    if (!first.starts_with("fetched ")) return;
    read.fetchedMs = std::strtoll(first.c_str() + 8, nullptr, 10);
    for (int line = 0; line < kWorldTableShown; ++line) {
        const std::string text = file.ReadLine();
        if (text.empty()) break;
        long long rank = 0, score = 0;
        int used = 0;
        if (std::sscanf(text.c_str(), "%lld %lld%n", &rank, &score, &used) < 2 || rank < 1 || score < INT32_MIN ||
            score > INT32_MAX) {
            return;
        }
        // The name follows the one space written before it; a name may begin with spaces of
        // its own.
        if (text[used] == ' ') ++used;
        read.entries.push_back({rank, static_cast<std::int32_t>(score), FilterPlayerName(text.substr(used))});
    }
    online.world = read;
}

void SaveWorldCache() {
    TFileWriter file;
    file.Open(kWorldCacheFile, TWriteMode::ReplaceWhole);
    file.WriteLine("fetched " + std::to_string(online.world.fetchedMs));
    for (const TWorldEntry& entry : online.world.entries) {
        file.WriteLine(std::to_string(entry.rank) + " " + std::to_string(entry.score) + " " + entry.name);
    }
    // A cache that cannot be kept is only a cache: the table is asked for again next time.
    file.Close();
}

// --- Answers ---

void UploadAnswered(const THttpAnswer& answer) {
    const std::string file = online.uploadFile;
    online.uploadId = 0;
    online.uploadFile.clear();
    const bool taken = answer.status == 202 || answer.status == 200;
    const bool refused = answer.status == 400 || answer.status == 413 || answer.status == 422;
    if (taken || refused) {
        online.retryMs = kFirstRetryMs;
        online.nextUploadMs = 0;
        online.uploadFailureSaid = false;
        RemoveRegularFile(kOutbox + file);
    }
    if (refused) {
        const nlohmann::json body = nlohmann::json::parse(answer.body, nullptr, false);
        const std::string reason = body.is_object() && body.contains("error") && body["error"].is_string()
                                       ? OneLine(body["error"].get<std::string>())
                                       : "error " + std::to_string(answer.status);
        Say("the score server refused a game (" + reason + "); it is not sent again");
        return;
    }
    if (taken) {
        const nlohmann::json body = nlohmann::json::parse(answer.body, nullptr, false);
        if (body.is_object() && body.contains("id") && body["id"].is_string()) {
            const std::string id = body["id"].get<std::string>();
            if (id.size() == 64 && id.find_first_not_of("0123456789abcdef") == std::string::npos) {
                online.lastGameId = id;
                online.lastGameSentMs = NowMs();
                online.nextStatusMs = 0;
                online.lastGameLine.clear();
            }
        }
        return;
    }
    // Down, busy, a redirect elsewhere or something unexpected: the game stays in the outbox
    // and is tried again later, a server's Retry-After heeded within the usual bounds.
    int wait = online.retryMs;
    // Bounded in seconds first: a wait of a month counted in ms is past what an int holds.
    if (answer.retryAfterSeconds > 0)
        wait = std::clamp(std::min(answer.retryAfterSeconds, kLastRetryMs / 1000) * 1000, kFirstRetryMs, kLastRetryMs);
    online.nextUploadMs = NowMs() + wait;
    online.retryMs = std::min(online.retryMs * 2, kLastRetryMs);
    if (!online.uploadFailureSaid) {
        const std::string what =
            answer.status == 0 ? OneLine(answer.error)
            : (answer.status >= 300 && answer.status < 400)
                ? "it sent the game elsewhere (error " + std::to_string(answer.status) + "), which is not followed"
                : "error " + std::to_string(answer.status);
        Say("the score server did not take a game for now (" + what + "); it is kept and sent later");
        online.uploadFailureSaid = true;
    }
}

void TableAnswered(const THttpAnswer& answer) {
    online.tableId = 0;
    TWorldTable table;
    std::string reason;
    if (answer.status != 200) {
        reason = answer.status == 0 ? OneLine(answer.error) : "error " + std::to_string(answer.status);
    } else if (ParseWorldTable(answer.body, table, reason)) {
        table.fetchedMs = WallClockMilliseconds();
        online.world = table;
        online.tableFailureSaid = false;
        SaveWorldCache();
        return;
    }
    if (!online.tableFailureSaid) Say("the world's table could not be read from the score server (" + reason + ")");
    online.tableFailureSaid = true;
}

void StatusAnswered(const THttpAnswer& answer) {
    online.statusId = 0;
    online.nextStatusMs = NowMs() + kStatusEveryMs;
    if (answer.status != 200) return;
    const nlohmann::json body = nlohmann::json::parse(answer.body, nullptr, false);
    if (!body.is_object() || !body.contains("status") || !body["status"].is_string()) return;
    const std::string status = body["status"].get<std::string>();
    if (status == "refused") {
        const std::string reason =
            body.contains("reason") && body["reason"].is_string() ? OneLine(body["reason"].get<std::string>()) : "";
        Say("the score server refused your last game" + (reason.empty() ? std::string() : " (" + reason + ")"));
        online.lastGameId.clear();
        return;
    }
    if (status != "listed") return;
    online.lastGameId.clear();
    const auto rank = body.find("rank");
    const auto total = body.find("total");
    if (rank == body.end() || !rank->is_number_integer() || rank->get<std::int64_t>() < 1) return;
    std::string line = "Your last game: " + Ordinal(rank->get<std::int64_t>());
    if (total != body.end() && total->is_number_integer() && total->get<std::int64_t>() >= rank->get<std::int64_t>())
        line += " of " + std::to_string(total->get<std::int64_t>());
    online.lastGameLine = line + " in the world";
    // The table shown may now be missing this game: asked for again at the next chance.
    online.tableAskedOnce = false;
}

void Start(THttpRequest request, int& slot, std::size_t most) {
    request.mostAnswerBytes = most;
    slot = StartHttpRequest(std::move(request));
}

}  // namespace

void TOnlineSettings::Load() {
    server.clear();
    send = false;
    TFileReader file;
    if (!file.Open(fileName)) return;
    const std::string address = file.ReadLine();
    const std::string sending = file.ReadLine();
    file.Close();
    std::string reason;
    if (!address.starts_with(kServerLabel) || (sending != kSendOn && sending != kSendOff)) return;
    const std::string url = address.substr(kServerLabel.size());
    if (!CheckServerAddress(url, reason)) return;
    server = url;
    send = sending == kSendOn;
}

TWriteResult TOnlineSettings::Save() const {
    TFileWriter file;
    file.Open(fileName);
    file.WriteLine(std::string(kServerLabel) + server);
    file.WriteLine(send ? kSendOn : kSendOff);
    return file.Close();
}

bool ChooseScoresServer(const std::string& url, std::string& reason) {
    TOnlineSettings settings;
    settings.Load();
    if (url == "off") {
        settings.send = false;
    } else {
        if (!CheckServerAddress(url, reason)) return false;
        settings.server = url;
        settings.send = true;
    }
    const TWriteResult saved = settings.Save();
    if (!saved) {
        reason = DescribeWriteFailure(settings.fileName, saved.error);
        return false;
    }
    return true;
}

std::string FilterPlayerName(const std::string& name) {
    std::string filtered;
    for (const char character : name) {
        if (filtered.size() >= kNameLimit) break;
        if (character >= 'a' && character <= 'z') {
            filtered += static_cast<char>(character - 'a' + 'A');
        } else if ((character >= 'A' && character <= 'Z') || (character >= '0' && character <= '9') ||
                   character == ' ') {
            filtered += character;
        }
    }
    return filtered;
}

bool ParseWorldTable(const std::string& body, TWorldTable& table, std::string& reason) {
    table = TWorldTable{};
    const nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
    if (answer.is_discarded() || !answer.is_object()) {
        reason = "the answer is not JSON";
        return false;
    }
    const auto entries = answer.find("entries");
    if (entries == answer.end() || !entries->is_array()) {
        reason = "the answer holds no table";
        return false;
    }
    for (const nlohmann::json& entry : *entries) {
        if (table.entries.size() >= static_cast<std::size_t>(kWorldTableShown)) break;
        if (!entry.is_object()) continue;
        const auto rank = entry.find("rank"), score = entry.find("score"), name = entry.find("name");
        if (rank == entry.end() || score == entry.end() || !rank->is_number_integer() || !score->is_number_integer()) {
            continue;
        }
        const std::int64_t rankValue = rank->get<std::int64_t>(), scoreValue = score->get<std::int64_t>();
        if (rankValue < 1 || rankValue > 1000000000 || scoreValue < 0 || scoreValue > INT32_MAX) continue;
        const std::string nameValue = name != entry.end() && name->is_string() ? name->get<std::string>() : "";
        table.entries.push_back({rankValue, static_cast<std::int32_t>(scoreValue), FilterPlayerName(nameValue)});
    }
    return true;
}

void StartOnline() {
    online = TOnline{};
    online.settings.Load();
    LoadWorldCache();
    online.started = true;
}

bool OnlineOn() {
    if (RunsInBrowser()) return PageSendsScores() && !PageScoresServer().empty();
    return online.settings.Sending();
}

void QueueGameForWorld(const TReplay& replay) {
    if (!OnlineOn()) return;
    if (!MakeFolder(kOutbox)) {
        Say("cannot make the folder outbox for the games to send; this game is not sent");
        return;
    }
    const std::vector<std::uint8_t> bytes = EncodeReplay(replay);
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "%013lld", static_cast<long long>(WallClockMilliseconds() % 10000000000000ll));
    const std::string name = std::string(stamp) + "-" + HashHex(bytes) + ".replay";
    TFileWriter file;
    file.Open(kOutbox + name, TWriteMode::CreateOnly);
    file.WriteBytes(bytes.data(), bytes.size());
    const TWriteResult written = file.Close();
    if (!written) {
        std::fprintf(stderr, "%s; this game is not sent\n",
                     DescribeWriteFailure(kOutbox + name, written.error).c_str());
        return;
    }
    std::vector<std::string> waiting = Outbox();
    while (waiting.size() > kMostQueued) {
        Say("more than " + std::to_string(kMostQueued) + " games wait to be sent: the oldest, " + waiting.front() +
            ", is dropped");
        RemoveRegularFile(kOutbox + waiting.front());
        waiting.erase(waiting.begin());
    }
    // A new game goes at once, whatever the wait the last failure set.
    online.nextUploadMs = 0;
    online.outboxMayHold = true;
}

void FollowOnline(bool titleShown) {
    if (!online.started) return;
    THttpAnswer answer;
    while (TakeHttpAnswer(answer)) {
        if (answer.id == online.uploadId) {
            UploadAnswered(answer);
        } else if (answer.id == online.tableId) {
            TableAnswered(answer);
        } else if (answer.id == online.statusId) {
            StatusAnswered(answer);
        }
    }
    if (!OnlineOn()) return;
    const std::string base = ServerBase();
    const std::int64_t now = NowMs();
    if (online.uploadId == 0 && online.outboxMayHold && now >= online.nextUploadMs) {
        const std::vector<std::string> waiting = Outbox();
        online.outboxMayHold = !waiting.empty();
        if (!waiting.empty()) {
            TFileReader reader;
            THttpRequest request;
            request.method = "POST";
            request.url = base + "/api/v1/replays";
            request.contentType = "application/octet-stream";
            if (reader.Open(kOutbox + waiting.front()) && reader.ReadRest(request.body, kMostReplayBytes)) {
                online.uploadFile = waiting.front();
                Start(std::move(request), online.uploadId, kMostSmallAnswer);
            } else {
                // Not a game any more (damaged, or not a regular file): it goes.
                RemoveRegularFile(kOutbox + waiting.front());
            }
        }
    }
    if (titleShown && online.tableId == 0 && (!online.tableAskedOnce || now - online.tableAskedMs >= kTableEveryMs)) {
        THttpRequest request;
        request.url = base + "/api/v1/table?limit=" + std::to_string(kWorldTableShown);
        online.tableAskedMs = now;
        online.tableAskedOnce = true;
        Start(std::move(request), online.tableId, kMostTableAnswer);
    }
    if (!online.lastGameId.empty() && online.statusId == 0 && now >= online.nextStatusMs) {
        if (now - online.lastGameSentMs > kStatusForMs) {
            online.lastGameId.clear();
        } else {
            THttpRequest request;
            request.url = base + "/api/v1/replays/" + online.lastGameId;
            Start(std::move(request), online.statusId, kMostSmallAnswer);
        }
    }
}

const TWorldTable& WorldTable() { return online.world; }

const std::string& LastGameInTheWorld() { return online.lastGameLine; }

void StopOnline() { StopHttpRequests(); }

void ResetOnline() { online = TOnline{}; }

void SetWorldTableForTesting(const TWorldTable& table) {
    online.world = table;
    online.world.fetchedMs = WallClockMilliseconds();
}
