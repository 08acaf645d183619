// Where the score server keeps everything: the submitted replays, their state (pending,
// listed, refused), the verdicts and the queue of pending checks. A server process keeps
// nothing of its own between requests, so any process can be killed and started again,
// and several can share one PostgreSQL database.
//
// One schema on both stores, created and brought up to date by the server itself (the
// table schema_version holds how far):
//
//   table_state   listed: how many entries are listed (the table's total, kept as they are)
//   submissions   id (the SHA-256 of the replay's bytes, hex), seq (the order of arrival),
//                 status ('pending', 'listed', 'refused'), reason, score, frames, name,
//                 version, submitted_ms, verified_ms, claim (who is checking it), lease_ms
//                 (until when), attempts, listed_seq (the order of listing: 1, 2, ... as
//                 table_state.listed counts them)
//   replay_files  id, bytes: the replay itself, kept apart so the table's reads stay small
//
// A server keeps the table ranked in its memory and reads only the entries listed since it
// last looked (by listed_seq, from an index of its own), so no page reads the whole table.
// A check is claimed for a lease: a claim whose server died is taken again when the
// lease has run out, and only the claim's holder can write its verdict.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "server/verifier.h"

constexpr int kSchemaVersion = 1;
// A check interrupted this many times (its server killed each time) is refused rather than
// tried for ever.
constexpr int kMostAttempts = 3;

// Found or added; Exists or Missing; Failed when the database could not be asked (the
// client is told to try again later).
enum class TStoreAnswer { Done, Exists, Missing, Failed };

struct TSubmission {
    std::string id;
    std::string status;  // pending, listed, refused
    std::string reason;
    std::int64_t score = 0;
    std::int64_t frames = 0;
    std::string name;
    std::string version;
    std::int64_t submittedMs = 0;  // milliseconds since 1970, UTC
    std::int64_t verifiedMs = 0;   // 0 while pending
};

struct TTableEntry {
    std::int64_t seq = 0;  // the order of arrival: the earlier of a tie ranks first
    std::string id;
    std::string name;
    std::int64_t score = 0;
    std::int64_t frames = 0;
    std::int64_t submittedMs = 0;
};

struct TClaim {
    std::string id;
    std::vector<std::uint8_t> replay;
    int attempts = 0;  // this one included
};

class TScoreStore {
public:
    virtual ~TScoreStore() = default;

    // Adds a new pending submission. Exists (and nothing changed) when these bytes are there
    // already, with `existing` their current state.
    virtual TStoreAnswer Submit(const std::string& id, std::span<const std::uint8_t> replay, const std::string& version,
                                std::int64_t nowMs, TSubmission& existing) = 0;
    virtual TStoreAnswer Find(const std::string& id, TSubmission& found) = 0;
    virtual TStoreAnswer ReplayFile(const std::string& id, std::vector<std::uint8_t>& bytes) = 0;
    // The entries listed after the first `after` (in the order they were listed), and how many
    // are listed in all, of one moment. False when the database failed.
    virtual bool ListedSince(std::int64_t after, std::vector<TTableEntry>& added, std::int64_t& total) = 0;
    // -1 when the database failed.
    virtual std::int64_t PendingCount() = 0;

    // Takes the oldest pending submission whose lease is free or has run out, for `claim`
    // (a token unique to this attempt) until nowMs + leaseMs.
    virtual std::optional<TClaim> Claim(const std::string& claim, std::int64_t nowMs, std::int64_t leaseMs) = 0;
    // Writes the verdict, if `claim` still holds the submission; false when it does not
    // (its lease ran out and another server took it).
    virtual bool Finish(const std::string& id, const std::string& claim, const TVerdict& verdict,
                        std::int64_t nowMs) = 0;
    // Gives a claim back unfinished (the server is stopping): the submission is pending again,
    // free to claim at once, and this attempt is not counted.
    virtual void Release(const std::string& id, const std::string& claim) = 0;
};

// Opens (and creates or brings up to date) the store named by `database`: a
// postgresql:// or postgres:// address, or else the path of a SQLite file. Null with
// `error` set when it cannot.
std::unique_ptr<TScoreStore> OpenScoreStore(const std::string& database, std::string& error);
std::unique_ptr<TScoreStore> OpenSqliteStore(const std::string& path, std::string& error);
std::unique_ptr<TScoreStore> OpenPostgresStore(const std::string& address, std::string& error);
