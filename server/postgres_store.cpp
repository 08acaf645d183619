// The shared store: one PostgreSQL database for any number of server processes, on one
// machine or many. The pending checks are a table that the workers claim with
// FOR UPDATE SKIP LOCKED and a lease, so each is checked once, and a claim whose server
// died is taken again when its lease runs out.
#include "server/store.h"

#include <cstdlib>
#include <mutex>

#include <libpq-fe.h>

namespace {

// Databases already at version 1 skip this text, so an edit here reaches new databases only.
// Command sends it as one string of several statements. The single row of table_state must exist,
// since Finish only updates it. A listed_seq of 0 means not listed, and a lease_ms of 0 leaves a
// pending row free to claim. The partial indexes hold just the listed or the pending rows, so
// searching the queue stays cheap as decided submissions pile up.
constexpr const char* kMigrationOne =
    "CREATE TABLE table_state (listed BIGINT NOT NULL);"
    "INSERT INTO table_state (listed) VALUES (0);"
    "CREATE TABLE submissions ("
    " id TEXT PRIMARY KEY,"
    " seq BIGINT GENERATED ALWAYS AS IDENTITY UNIQUE,"
    " status TEXT NOT NULL CHECK (status IN ('pending', 'listed', 'refused')),"
    " reason TEXT NOT NULL DEFAULT '',"
    " score BIGINT NOT NULL DEFAULT 0,"
    " frames BIGINT NOT NULL DEFAULT 0,"
    " name TEXT NOT NULL DEFAULT '',"
    " version TEXT NOT NULL DEFAULT '',"
    " submitted_ms BIGINT NOT NULL,"
    " verified_ms BIGINT NOT NULL DEFAULT 0,"
    " claim TEXT NOT NULL DEFAULT '',"
    " lease_ms BIGINT NOT NULL DEFAULT 0,"
    " attempts INTEGER NOT NULL DEFAULT 0,"
    " listed_seq BIGINT NOT NULL DEFAULT 0);"
    "CREATE TABLE replay_files (id TEXT PRIMARY KEY REFERENCES submissions (id), bytes BYTEA NOT NULL);"
    "CREATE INDEX submissions_listed ON submissions (listed_seq) WHERE status = 'listed';"
    "CREATE INDEX submissions_queue ON submissions (seq) WHERE status = 'pending';";

// Any number that the servers agree on: it serialises their migrations at start.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7306541)";

using TResult = std::unique_ptr<PGresult, decltype(&PQclear)>;

// Reads an integer column of a text-format result; an SQL NULL arrives as an empty string and
// reads as 0. Claim asks for binary results and has to use BinaryNumber instead.
std::int64_t Number(const PGresult* result, int row, int column) {
    return std::strtoll(PQgetvalue(result, row, column), nullptr, 10);
}

std::string Text(const PGresult* result, int row, int column) {
    return std::string(PQgetvalue(result, row, column), PQgetlength(result, row, column));
}

// The parameters of one statement, as text (and the replay's bytes as binary).
struct TParameters {
    std::vector<std::string> texts;
    std::vector<const char*> values;
    std::vector<int> lengths, formats;

    // The order of the calls numbers the parameters: the first Add is $1, the second $2. Add only
    // before Finish, because a growing vector moves its strings and the pointers that Finish took
    // would dangle.
    TParameters& Add(std::string text) {
        texts.push_back(std::move(text));
        return *this;
    }
    TParameters& Add(std::int64_t number) { return Add(std::to_string(number)); }
    // Builds the parallel arrays that PQexecParams reads; call it once, after the last Add. At
    // index binaryAt the text is only a placeholder that keeps the numbering, and the span is sent
    // in its place, uncopied, so its bytes must outlive the statement. The default binaryAt is the
    // largest size_t, which no index reaches, so all parameters go as text.
    void Finish(std::span<const std::uint8_t> binary = {}, std::size_t binaryAt = ~std::size_t(0)) {
        for (std::size_t index = 0; index < texts.size(); ++index) {
            if (index == binaryAt) {
                values.push_back(reinterpret_cast<const char*>(binary.data()));
                lengths.push_back(static_cast<int>(binary.size()));
                formats.push_back(1);
            } else {
                values.push_back(texts[index].c_str());
                lengths.push_back(0);
                formats.push_back(0);
            }
        }
    }
};

class TPostgresStore final : public TScoreStore {
public:
    explicit TPostgresStore(std::string address) : address_(std::move(address)) {}
    ~TPostgresStore() override {
        // Only idle connections are known here; one still out with a caller would not be closed,
        // so the store has to outlive the calls on it.
        for (PGconn* connection : idle_) PQfinish(connection);
    }

    // Brings the schema up to date in one transaction. The advisory lock makes servers that start
    // together take turns, and one that waited then finds version 1 and skips the migration.
    // PostgreSQL rolls back CREATE TABLE like any other change, so a failure half way leaves no
    // partial schema.
    bool Open(std::string& error) {
        PGconn* connection = Connect(error);
        if (!connection) return false;
        bool ok = Command(connection, "BEGIN") && Command(connection, kMigrationLock) &&
                  Command(connection, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
        int version = 0;
        if (ok) {
            TResult result(PQexec(connection, "SELECT COALESCE(MAX(version), 0) FROM schema_version"), PQclear);
            ok = PQresultStatus(result.get()) == PGRES_TUPLES_OK;
            if (ok) version = static_cast<int>(Number(result.get(), 0, 0));
        }
        if (ok && version > kSchemaVersion) {
            error = "the database is of a newer server (schema " + std::to_string(version) + ")";
            Command(connection, "ROLLBACK");
            PQfinish(connection);
            return false;
        }
        if (ok && version < 1)
            ok = Command(connection, kMigrationOne) &&
                 Command(connection, "INSERT INTO schema_version (version) VALUES (1)");
        ok = ok && Command(connection, "COMMIT");
        if (!ok) {
            // The message has to be read before PQfinish frees it. Closing the connection also
            // drops the open transaction, so no ROLLBACK is sent.
            error = "cannot set up the PostgreSQL database: " + FirstLine(PQerrorMessage(connection));
            PQfinish(connection);
            return false;
        }
        Give(connection);
        return true;
    }

    // Stores the submission and its replay in one transaction, so a worker cannot claim a row
    // whose replay is not there yet. The primary key decides about duplicates: ON CONFLICT turns a
    // second insert of the id into zero rows instead of an error, and the existing row is then
    // looked up with Find. A new row answers Done and leaves `existing` untouched.
    TStoreAnswer Submit(const std::string& id, std::span<const std::uint8_t> replay, const std::string& version,
                        std::int64_t nowMs, TSubmission& existing) override {
        PGconn* connection = Take();
        if (!connection) return TStoreAnswer::Failed;
        bool ok = Command(connection, "BEGIN"), added = false;
        if (ok) {
            TParameters parameters;
            parameters.Add(id).Add(version).Add(nowMs).Finish();
            TResult result(Execute(connection,
                                   "INSERT INTO submissions (id, status, version, submitted_ms) VALUES "
                                   "($1, 'pending', $2, $3) ON CONFLICT (id) DO NOTHING",
                                   parameters),
                           PQclear);
            ok = PQresultStatus(result.get()) == PGRES_COMMAND_OK;
            added = ok && std::string(PQcmdTuples(result.get())) == "1";
        }
        if (ok && added) {
            TParameters parameters;
            parameters.Add(id).Add("").Finish(replay, 1);
            TResult result(Execute(connection, "INSERT INTO replay_files (id, bytes) VALUES ($1, $2)", parameters),
                           PQclear);
            ok = PQresultStatus(result.get()) == PGRES_COMMAND_OK;
        }
        // A duplicate is rolled back too, having written nothing. The `&& ok` at the end matters:
        // a ROLLBACK that succeeds must not turn an earlier failure into success.
        ok = Command(connection, ok && added ? "COMMIT" : "ROLLBACK") && ok;
        Give(connection);
        if (!ok) return TStoreAnswer::Failed;
        if (added) return TStoreAnswer::Done;
        return Find(id, existing) == TStoreAnswer::Done ? TStoreAnswer::Exists : TStoreAnswer::Failed;
    }

    TStoreAnswer Find(const std::string& id, TSubmission& found) override {
        PGconn* connection = Take();
        if (!connection) return TStoreAnswer::Failed;
        TParameters parameters;
        parameters.Add(id).Finish();
        TResult result(Execute(connection,
                               "SELECT id, status, reason, score, frames, name, version, submitted_ms, verified_ms "
                               "FROM submissions WHERE id = $1",
                               parameters),
                       PQclear);
        // A PGresult owns its data, so the connection can go back to the pool before the row is
        // read.
        Give(connection);
        if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) return TStoreAnswer::Failed;
        if (PQntuples(result.get()) == 0) return TStoreAnswer::Missing;
        const PGresult* row = result.get();
        found.id = Text(row, 0, 0);
        found.status = Text(row, 0, 1);
        found.reason = Text(row, 0, 2);
        found.score = Number(row, 0, 3);
        found.frames = Number(row, 0, 4);
        found.name = Text(row, 0, 5);
        found.version = Text(row, 0, 6);
        found.submittedMs = Number(row, 0, 7);
        found.verifiedMs = Number(row, 0, 8);
        return TStoreAnswer::Done;
    }

    TStoreAnswer ReplayFile(const std::string& id, std::vector<std::uint8_t>& bytes) override {
        PGconn* connection = Take();
        if (!connection) return TStoreAnswer::Failed;
        TParameters parameters;
        parameters.Add(id).Finish();
        // The last argument asks for a binary result, so the BYTEA arrives as its raw bytes; in
        // text format it would come escaped.
        TResult result(Execute(connection, "SELECT bytes FROM replay_files WHERE id = $1", parameters, 1), PQclear);
        Give(connection);
        if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) return TStoreAnswer::Failed;
        if (PQntuples(result.get()) == 0) return TStoreAnswer::Missing;
        const auto* data = reinterpret_cast<const std::uint8_t*>(PQgetvalue(result.get(), 0, 0));
        bytes.assign(data, data + PQgetlength(result.get(), 0, 0));
        return TStoreAnswer::Done;
    }

    // Appends to `added` the entries whose listed_seq is above `after`, in the order they were
    // listed. TRanking counts the entries it gets to work out its next `after`, which needs
    // listed_seq to run without gaps; Finish sees to that. With 7 listings taken in and 9 in the
    // table, it gets numbers 8 and 9.
    bool ListedSince(std::int64_t after, std::vector<TTableEntry>& added, std::int64_t& total) override {
        PGconn* connection = Take();
        if (!connection) return false;
        TParameters parameters;
        parameters.Add(after).Finish();
        // One statement, so the entries and the total are of the same moment; the total
        // comes as a row of its own, first (listed_seq 0 is never an entry's).
        TResult result(
            Execute(connection,
                    "SELECT 0, '', '', 0, 0, 0, listed FROM table_state UNION ALL "
                    "SELECT * FROM (SELECT seq, id, name, score, frames, submitted_ms, listed_seq "
                    "FROM submissions WHERE status = 'listed' AND listed_seq > $1 ORDER BY listed_seq) AS added",
                    parameters),
            PQclear);
        Give(connection);
        if (PQresultStatus(result.get()) != PGRES_TUPLES_OK || PQntuples(result.get()) < 1) return false;
        for (int row = 0; row < PQntuples(result.get()); ++row) {
            // seq is an identity column that starts at 1, so a 0 in the first column marks the row
            // that carries the total.
            if (Number(result.get(), row, 0) == 0) {
                total = Number(result.get(), row, 6);
                continue;
            }
            TTableEntry& entry = added.emplace_back();
            entry.seq = Number(result.get(), row, 0);
            entry.id = Text(result.get(), row, 1);
            entry.name = Text(result.get(), row, 2);
            entry.score = Number(result.get(), row, 3);
            entry.frames = Number(result.get(), row, 4);
            entry.submittedMs = Number(result.get(), row, 5);
        }
        return true;
    }

    std::int64_t PendingCount() override {
        PGconn* connection = Take();
        // -1 tells a failure apart from an empty queue, which is 0.
        if (!connection) return -1;
        TResult result(PQexec(connection, "SELECT COUNT(*) FROM submissions WHERE status = 'pending'"), PQclear);
        Give(connection);
        if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) return -1;
        return Number(result.get(), 0, 0);
    }

    // Takes the oldest pending submission whose lease is over, in one statement that commits by
    // itself. A new row has lease_ms 0 and is free at once. With nowMs 1000 and leaseMs 90000 the
    // lease is stored as 91000, and without a verdict the row can be claimed again from 91001 on.
    // An empty queue and a failed database both give nullopt.
    std::optional<TClaim> Claim(const std::string& claim, std::int64_t nowMs, std::int64_t leaseMs) override {
        PGconn* connection = Take();
        if (!connection) return std::nullopt;
        TParameters parameters;
        parameters.Add(claim).Add(nowMs).Add(nowMs + leaseMs).Finish();
        // The row is locked by the inner SELECT: a second server's claim skips it and takes
        // the next, rather than wait for this one or take the same.
        TResult result(Execute(connection,
                               "UPDATE submissions SET claim = $1, lease_ms = $3, attempts = attempts + 1 "
                               "WHERE id = (SELECT id FROM submissions WHERE status = 'pending' AND lease_ms < $2 "
                               "ORDER BY seq LIMIT 1 FOR UPDATE SKIP LOCKED) "
                               "RETURNING id, attempts, (SELECT bytes FROM replay_files WHERE replay_files.id = "
                               "submissions.id)",
                               parameters, 1),
                       PQclear);
        Give(connection);
        if (PQresultStatus(result.get()) != PGRES_TUPLES_OK || PQntuples(result.get()) != 1) return std::nullopt;
        TClaim taken;
        taken.id = Text(result.get(), 0, 0);
        taken.attempts = static_cast<int>(BinaryNumber(result.get(), 0, 1));
        const auto* data = reinterpret_cast<const std::uint8_t*>(PQgetvalue(result.get(), 0, 2));
        taken.replay.assign(data, data + PQgetlength(result.get(), 0, 2));
        return taken;
    }

    // Writes the verdict only while the row is pending and still carries this claim. If another
    // worker has since taken the row under a claim text of its own, no row changes and the late
    // verdict is dropped with false. The lease time is not checked, so a late verdict still counts
    // when nobody took the row again.
    bool Finish(const std::string& id, const std::string& claim, const TVerdict& verdict, std::int64_t nowMs) override {
        PGconn* connection = Take();
        if (!connection) return false;
        bool ok = Command(connection, "BEGIN"), written = false;
        if (ok) {
            TParameters parameters;
            parameters.Add(id)
                .Add(claim)
                .Add(verdict.listed ? "listed" : "refused")
                .Add(verdict.reason)
                .Add(verdict.score)
                .Add(verdict.frames)
                .Add(verdict.name)
                .Add(verdict.version)
                .Add(nowMs)
                .Finish();
            TResult result(Execute(connection,
                                   "UPDATE submissions SET status = $3, reason = $4, score = $5, frames = $6, "
                                   "name = $7, version = CASE WHEN $8 = '' THEN version ELSE $8 END, "
                                   "verified_ms = $9, claim = '', lease_ms = 0 "
                                   "WHERE id = $1 AND claim = $2 AND status = 'pending'",
                                   parameters),
                           PQclear);
            ok = PQresultStatus(result.get()) == PGRES_COMMAND_OK;
            written = ok && std::string(PQcmdTuples(result.get())) == "1";
        }
        // The table's count orders the listings: its row is locked until this commits, so
        // listed_seq grows in the order the verdicts become visible.
        if (ok && written && verdict.listed) {
            // RETURNING hands on the raised count; the outer UPDATE could not see it by reading
            // table_state, since both parts share one snapshot. From 7 listed, this entry gets
            // listed_seq 8. A rollback takes the count back as well, so no number is lost.
            TParameters parameters;
            parameters.Add(id).Finish();
            TResult result(Execute(connection,
                                   "WITH counted AS (UPDATE table_state SET listed = listed + 1 RETURNING listed) "
                                   "UPDATE submissions SET listed_seq = (SELECT listed FROM counted) WHERE id = $1",
                                   parameters),
                           PQclear);
            ok = PQresultStatus(result.get()) == PGRES_COMMAND_OK;
        }
        ok = Command(connection, ok && written ? "COMMIT" : "ROLLBACK") && ok;
        Give(connection);
        return ok && written;
    }

    // Puts an undecided submission back in the queue: lease_ms 0 frees it at once, and attempts
    // loses the one that Claim added, so the try does not count. Nothing is reported; if this
    // fails, the row becomes free when its lease ends.
    void Release(const std::string& id, const std::string& claim) override {
        PGconn* connection = Take();
        if (!connection) return;
        TParameters parameters;
        parameters.Add(id).Add(claim).Finish();
        TResult result(Execute(connection,
                               "UPDATE submissions SET claim = '', lease_ms = 0, attempts = attempts - 1 "
                               "WHERE id = $1 AND claim = $2 AND status = 'pending'",
                               parameters),
                       PQclear);
        Give(connection);
    }

private:
    static std::string FirstLine(const char* text) {
        std::string line = text ? text : "";
        return line.substr(0, line.find('\n'));
    }

    // An integer column of a binary result (network byte order, 4 or 8 bytes).
    static std::int64_t BinaryNumber(const PGresult* result, int row, int column) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(PQgetvalue(result, row, column));
        std::int64_t value = 0;
        for (int index = 0; index < PQgetlength(result, row, column); ++index) value = (value << 8) | bytes[index];
        return value;
    }

    // PGRES_TUPLES_OK counts as success too, since a SELECT such as kMigrationLock returns a row
    // even though nobody reads it.
    static bool Command(PGconn* connection, const char* sql) {
        TResult result(PQexec(connection, sql), PQclear);
        return PQresultStatus(result.get()) == PGRES_COMMAND_OK || PQresultStatus(result.get()) == PGRES_TUPLES_OK;
    }

    // The caller owns the result and wraps it in TResult. It is null when libpq runs out of
    // memory, which PQresultStatus reports as a fatal error, so the usual status check covers
    // that.
    static PGresult* Execute(PGconn* connection, const char* sql, const TParameters& parameters, int resultFormat = 0) {
        return PQexecParams(connection, sql, static_cast<int>(parameters.values.size()), nullptr,
                            parameters.values.data(), parameters.lengths.data(), parameters.formats.data(),
                            resultFormat);
    }

    PGconn* Connect(std::string& error) {
        PGconn* connection = PQconnectdb(address_.c_str());
        if (PQstatus(connection) != CONNECTION_OK) {
            // libpq's message names the host and the problem, never the password.
            error = "cannot connect to PostgreSQL: " + FirstLine(PQerrorMessage(connection));
            PQfinish(connection);
            return nullptr;
        }
        return connection;
    }

    // Hands out the most recently returned connection, or a new one when none is idle or the idle
    // one cannot be revived. Nothing here limits their number, so the pool grows to as many as are
    // in use at once. The result may be null; otherwise the caller holds it alone until Give.
    PGconn* Take() {
        {
            std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                PGconn* connection = idle_.back();
                idle_.pop_back();
                // A connection that broke (the database restarted) is made again once.
                if (PQstatus(connection) != CONNECTION_OK) PQreset(connection);
                if (PQstatus(connection) == CONNECTION_OK) return connection;
                PQfinish(connection);
            }
        }
        std::string error;
        return Connect(error);
    }

    // Every connection got from Take has to end here, or it leaks. A broken one reports an unknown
    // transaction state, so the check below closes it as well.
    void Give(PGconn* connection) {
        // A connection left inside a failed transaction is no use to the next asker.
        if (PQtransactionStatus(connection) != PQTRANS_IDLE) {
            PQfinish(connection);
            return;
        }
        std::lock_guard lock(mutex_);
        idle_.push_back(connection);
    }

    std::string address_;
    std::mutex mutex_;
    std::vector<PGconn*> idle_;
};

}  // namespace

// Returns null with the reason in `error` unless Open has set up the schema. The connection that
// Open used is then already pooled for the first call.
std::unique_ptr<TScoreStore> OpenPostgresStore(const std::string& address, std::string& error) {
    auto store = std::make_unique<TPostgresStore>(address);
    if (!store->Open(error)) return nullptr;
    return store;
}
