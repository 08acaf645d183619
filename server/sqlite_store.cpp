// The embedded store for one machine: a SQLite file in WAL mode, so the table is read
// while a verdict is written. One connection per thread that asks, kept in a pool, each
// with its statements prepared once.
#include "server/store.h"

#include <map>
#include <mutex>

#include <sqlite3.h>

namespace {

// Run in order inside Open's transaction and skipped by a database already at version 1, so an
// edit here reaches new files only. seq has no default: Submit works it out. table_state needs its
// one row because Finish only updates it.
constexpr const char* kMigrationOne[] = {
    "CREATE TABLE table_state (listed BIGINT NOT NULL)",
    "INSERT INTO table_state (listed) VALUES (0)",
    "CREATE TABLE submissions ("
    " id TEXT PRIMARY KEY,"
    " seq INTEGER NOT NULL UNIQUE,"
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
    " listed_seq BIGINT NOT NULL DEFAULT 0)",
    "CREATE TABLE replay_files (id TEXT PRIMARY KEY REFERENCES submissions (id), bytes BLOB NOT NULL)",
    "CREATE INDEX submissions_listed ON submissions (listed_seq) WHERE status = 'listed'",
    "CREATE INDEX submissions_queue ON submissions (seq) WHERE status = 'pending'",
};

constexpr const char* kFindSql =
    "SELECT id, status, reason, score, frames, name, version, submitted_ms, verified_ms FROM submissions "
    "WHERE id = ?1";

// One database handle with its compiled statements. It is opened without SQLite's own
// per-connection mutex, so only one thread may use it at a time; the pool sees to that by moving
// the unique_ptr out and back in.
struct TConnection {
    sqlite3* db = nullptr;
    // The keys are compared as addresses, not as text. A string built at run time must not be
    // passed to Prepare, as its address could later belong to other SQL; the static `sql`
    // constants in the methods give each statement one lasting address.
    std::map<const char*, sqlite3_stmt*> statements;  // by the address of their SQL text

    ~TConnection() {
        for (auto& [sql, statement] : statements) sqlite3_finalize(statement);
        sqlite3_close_v2(db);
    }

    // The statement for `sql` (a constant of this file), ready for new parameters.
    sqlite3_stmt* Prepare(const char* sql) {
        // A first use inserts a null pointer, and a failed prepare leaves it null, so the next
        // call tries again. A reused statement loses its old bindings, or a parameter left unbound
        // would keep its last value.
        sqlite3_stmt*& statement = statements[sql];
        if (statement == nullptr) {
            if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
                return nullptr;
        } else {
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
        }
        return statement;
    }

    bool Execute(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
};

// Resets a statement when it goes out of use, so it holds no read snapshot open.
struct TStatementUse {
    // Null is allowed, for a Prepare that failed. The guard has to end before COMMIT and before
    // Give, since after Give another thread may be using the same statement. That is why the
    // methods keep it in an inner block.
    sqlite3_stmt* statement;
    explicit TStatementUse(sqlite3_stmt* used) : statement(used) {}
    ~TStatementUse() {
        if (statement) sqlite3_reset(statement);
    }
};

std::string Text(sqlite3_stmt* statement, int column) {
    // The text has to be asked for before its length, since sqlite3_column_text may convert the
    // value and sqlite3_column_bytes then gives the converted size. SQL NULL becomes an empty
    // string.
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(statement, column)) : "";
}

// SQLITE_TRANSIENT makes SQLite copy the text at once, so a temporary string may be passed, as
// Finish does with the status. Indexes start at 1.
void BindText(sqlite3_stmt* statement, int index, const std::string& text) {
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Transactions that write start with BEGIN IMMEDIATE, which takes the file's single write lock at
// once, so what they read cannot be changed by another writer before they write. Release is a
// single statement and needs no transaction around it.
class TSqliteStore final : public TScoreStore {
public:
    explicit TSqliteStore(std::string path) : path_(std::move(path)) {}

    // Sets up the file in one write transaction. Of two processes starting on the same file, the
    // second waits at BEGIN IMMEDIATE, then reads version 1 and migrates nothing. The journal mode
    // comes before BEGIN because SQLite cannot switch to WAL inside a transaction. On failure the
    // connection is closed rather than pooled.
    bool Open(std::string& error) {
        auto connection = Connect(error);
        if (!connection) return false;
        // WAL lets readers go on while a verdict is written; NORMAL syncs at checkpoints,
        // which in WAL mode loses no committed transaction on a crash of the server
        // (only, at worst, the last ones on a power cut).
        if (!connection->Execute("PRAGMA journal_mode = WAL") || !connection->Execute("BEGIN IMMEDIATE")) {
            error = sqlite3_errmsg(connection->db);
            return false;
        }
        connection->Execute("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
        int version = 0;
        {
            sqlite3_stmt* statement = connection->Prepare("SELECT MAX(version) FROM schema_version");
            TStatementUse use(statement);
            // MAX over an empty table is NULL, which sqlite3_column_int reads as 0, so a new file
            // counts as version 0.
            if (statement && sqlite3_step(statement) == SQLITE_ROW) version = sqlite3_column_int(statement, 0);
        }
        bool ok = true;
        if (version > kSchemaVersion) {
            error = "the database " + path_ + " is of a newer server (schema " + std::to_string(version) + ")";
            ok = false;
        } else if (version < 1) {
            for (const char* sql : kMigrationOne) ok = ok && connection->Execute(sql);
            ok = ok && connection->Execute("INSERT INTO schema_version (version) VALUES (1)");
            if (!ok) error = sqlite3_errmsg(connection->db);
        }
        // The trailing `&& ok` keeps an error already set above from being replaced by one from
        // the ROLLBACK.
        if (!connection->Execute(ok ? "COMMIT" : "ROLLBACK") && ok) {
            error = sqlite3_errmsg(connection->db);
            ok = false;
        }
        if (ok) Give(std::move(connection));
        return ok;
    }

    // Inserts the submission and its replay under the write lock. seq is the highest so far plus
    // one (4 gives 5, an empty table gives 1), which is unique because no other writer can insert
    // in between. A known id inserts nothing, uses up no seq and leads to Exists, with the stored
    // row in `existing`.
    TStoreAnswer Submit(const std::string& id, std::span<const std::uint8_t> replay, const std::string& version,
                        std::int64_t nowMs, TSubmission& existing) override {
        auto connection = Take();
        if (!connection || !connection->Execute("BEGIN IMMEDIATE")) return TStoreAnswer::Failed;
        bool ok = true, added = false;
        {
            static const char* const sql =
                "INSERT INTO submissions (id, seq, status, version, submitted_ms) VALUES (?1, "
                "(SELECT COALESCE(MAX(seq), 0) + 1 FROM submissions), 'pending', ?2, ?3) ON CONFLICT (id) DO NOTHING";
            sqlite3_stmt* statement = connection->Prepare(sql);
            TStatementUse use(statement);
            ok = statement != nullptr;
            if (ok) {
                BindText(statement, 1, id);
                BindText(statement, 2, version);
                sqlite3_bind_int64(statement, 3, nowMs);
                ok = sqlite3_step(statement) == SQLITE_DONE;
                added = ok && sqlite3_changes(connection->db) == 1;
            }
        }
        if (added) {
            static const char* const sql = "INSERT INTO replay_files (id, bytes) VALUES (?1, ?2)";
            sqlite3_stmt* statement = connection->Prepare(sql);
            TStatementUse use(statement);
            ok = statement != nullptr;
            if (ok) {
                BindText(statement, 1, id);
                // SQLITE_STATIC spares a copy of the replay, whose bytes must then stay valid
                // until the step below has run. The pointer remains bound after that, and Prepare
                // clears it before the statement's next use.
                sqlite3_bind_blob(statement, 2, replay.data(), static_cast<int>(replay.size()), SQLITE_STATIC);
                ok = sqlite3_step(statement) == SQLITE_DONE;
            }
        }
        if (!connection->Execute(ok && added ? "COMMIT" : "ROLLBACK") || !ok) {
            Give(std::move(connection));
            return TStoreAnswer::Failed;
        }
        Give(std::move(connection));
        if (added) return TStoreAnswer::Done;
        const TStoreAnswer found = Find(id, existing);
        return found == TStoreAnswer::Done ? TStoreAnswer::Exists : TStoreAnswer::Failed;
    }

    // A step that gives neither a row nor the end is an error and leaves the answer at Failed, so
    // Missing really means that the id is not there. The fields are copied out before the guard
    // resets the statement, which ends the life of SQLite's column pointers.
    TStoreAnswer Find(const std::string& id, TSubmission& found) override {
        auto connection = Take();
        if (!connection) return TStoreAnswer::Failed;
        TStoreAnswer answer = TStoreAnswer::Failed;
        {
            sqlite3_stmt* statement = connection->Prepare(kFindSql);
            TStatementUse use(statement);
            if (statement) {
                BindText(statement, 1, id);
                const int step = sqlite3_step(statement);
                if (step == SQLITE_ROW) {
                    found.id = Text(statement, 0);
                    found.status = Text(statement, 1);
                    found.reason = Text(statement, 2);
                    found.score = sqlite3_column_int64(statement, 3);
                    found.frames = sqlite3_column_int64(statement, 4);
                    found.name = Text(statement, 5);
                    found.version = Text(statement, 6);
                    found.submittedMs = sqlite3_column_int64(statement, 7);
                    found.verifiedMs = sqlite3_column_int64(statement, 8);
                    answer = TStoreAnswer::Done;
                } else if (step == SQLITE_DONE) {
                    answer = TStoreAnswer::Missing;
                }
            }
        }
        Give(std::move(connection));
        return answer;
    }

    TStoreAnswer ReplayFile(const std::string& id, std::vector<std::uint8_t>& bytes) override {
        auto connection = Take();
        if (!connection) return TStoreAnswer::Failed;
        TStoreAnswer answer = TStoreAnswer::Failed;
        {
            static const char* const sql = "SELECT bytes FROM replay_files WHERE id = ?1";
            sqlite3_stmt* statement = connection->Prepare(sql);
            TStatementUse use(statement);
            if (statement) {
                BindText(statement, 1, id);
                const int step = sqlite3_step(statement);
                if (step == SQLITE_ROW) {
                    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, 0));
                    bytes.assign(data, data + sqlite3_column_bytes(statement, 0));
                    answer = TStoreAnswer::Done;
                } else if (step == SQLITE_DONE) {
                    answer = TStoreAnswer::Missing;
                }
            }
        }
        Give(std::move(connection));
        return answer;
    }

    // Reads the count first and the entries second; the snapshot starts at the first SELECT, so a
    // verdict written in between shows in neither. After a failure `added` may hold part of the
    // entries, and TRanking takes none of them in when this is false.
    bool ListedSince(std::int64_t after, std::vector<TTableEntry>& added, std::int64_t& total) override {
        auto connection = Take();
        if (!connection) return false;
        bool ok = connection->Execute("BEGIN");  // one snapshot for the entries and the total
        if (ok) {
            static const char* const sql = "SELECT listed FROM table_state";
            sqlite3_stmt* statement = connection->Prepare(sql);
            TStatementUse use(statement);
            ok = statement && sqlite3_step(statement) == SQLITE_ROW;
            if (ok) total = sqlite3_column_int64(statement, 0);
        }
        // listed_seq runs from 1 to the total, so an `after` equal to the total leaves nothing to
        // fetch. With 9 listed and an `after` of 7, the query brings 8 and 9.
        if (ok && total > after) {
            static const char* const sql =
                "SELECT seq, id, name, score, frames, submitted_ms FROM submissions WHERE status = 'listed' "
                "AND listed_seq > ?1 ORDER BY listed_seq";
            sqlite3_stmt* statement = connection->Prepare(sql);
            TStatementUse use(statement);
            ok = statement != nullptr;
            if (ok) {
                sqlite3_bind_int64(statement, 1, after);
                int step;
                while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
                    TTableEntry& entry = added.emplace_back();
                    entry.seq = sqlite3_column_int64(statement, 0);
                    entry.id = Text(statement, 1);
                    entry.name = Text(statement, 2);
                    entry.score = sqlite3_column_int64(statement, 3);
                    entry.frames = sqlite3_column_int64(statement, 4);
                    entry.submittedMs = sqlite3_column_int64(statement, 5);
                }
                // The loop also ends on an error; only SQLITE_DONE means that the list is
                // complete.
                ok = step == SQLITE_DONE;
            }
        }
        connection->Execute("COMMIT");
        Give(std::move(connection));
        return ok;
    }

    std::int64_t PendingCount() override {
        auto connection = Take();
        if (!connection) return -1;
        std::int64_t count = -1;
        {
            static const char* const sql = "SELECT COUNT(*) FROM submissions WHERE status = 'pending'";
            sqlite3_stmt* statement = connection->Prepare(sql);
            TStatementUse use(statement);
            if (statement && sqlite3_step(statement) == SQLITE_ROW) count = sqlite3_column_int64(statement, 0);
        }
        Give(std::move(connection));
        return count;
    }

    // Marks the oldest free submission and reads its replay in one transaction, so a claim is kept
    // only together with its bytes. A free row is pending with a lease_ms below nowMs: at nowMs
    // 5000 with leaseMs 60000 it gets 65000 and is free again from 65001 on. With no free row the
    // transaction changes nothing and the result is nullopt.
    std::optional<TClaim> Claim(const std::string& claim, std::int64_t nowMs, std::int64_t leaseMs) override {
        auto connection = Take();
        if (!connection) return std::nullopt;
        std::optional<TClaim> taken;
        if (connection->Execute("BEGIN IMMEDIATE")) {
            bool ok = true;
            {
                static const char* const sql =
                    "UPDATE submissions SET claim = ?1, lease_ms = ?2 + ?3, attempts = attempts + 1 WHERE id = "
                    "(SELECT id FROM submissions WHERE status = 'pending' AND lease_ms < ?2 ORDER BY seq LIMIT 1) "
                    "RETURNING id, attempts";
                sqlite3_stmt* statement = connection->Prepare(sql);
                TStatementUse use(statement);
                ok = statement != nullptr;
                if (ok) {
                    BindText(statement, 1, claim);
                    sqlite3_bind_int64(statement, 2, nowMs);
                    sqlite3_bind_int64(statement, 3, leaseMs);
                    if (sqlite3_step(statement) == SQLITE_ROW) {
                        taken.emplace();
                        taken->id = Text(statement, 0);
                        taken->attempts = sqlite3_column_int(statement, 1);
                        // RETURNING delivers its row before the statement has finished, and this
                        // step brings it to its end. The id and attempts are read first, since the
                        // step makes the row's columns unavailable.
                        ok = sqlite3_step(statement) == SQLITE_DONE;
                    }
                }
            }
            if (ok && taken) {
                static const char* const sql = "SELECT bytes FROM replay_files WHERE id = ?1";
                sqlite3_stmt* statement = connection->Prepare(sql);
                TStatementUse use(statement);
                ok = statement != nullptr;
                if (ok) {
                    BindText(statement, 1, taken->id);
                    ok = sqlite3_step(statement) == SQLITE_ROW;
                    if (ok) {
                        const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, 0));
                        taken->replay.assign(data, data + sqlite3_column_bytes(statement, 0));
                    }
                }
            }
            // A claim that was rolled back or not committed is not the caller's, so it must not be
            // handed out.
            if (!connection->Execute(ok ? "COMMIT" : "ROLLBACK") || !ok) taken.reset();
        }
        Give(std::move(connection));
        return taken;
    }

    // Accepts the verdict only for a pending row under the same claim, so a worker whose
    // submission was claimed anew gets false and changes nothing. A listing takes three steps in
    // one transaction: write the verdict, raise the count, copy the count into listed_seq. As
    // writers take turns and a rollback undoes the count, the numbers have no gaps and appear in
    // order, which TRanking relies on to know where to resume.
    bool Finish(const std::string& id, const std::string& claim, const TVerdict& verdict, std::int64_t nowMs) override {
        auto connection = Take();
        if (!connection || !connection->Execute("BEGIN IMMEDIATE")) return false;
        bool ok = true, written = false;
        {
            static const char* const sql =
                "UPDATE submissions SET status = ?3, reason = ?4, score = ?5, frames = ?6, name = ?7, "
                "version = CASE WHEN ?8 = '' THEN version ELSE ?8 END, verified_ms = ?9, claim = '', lease_ms = 0 "
                "WHERE id = ?1 AND claim = ?2 AND status = 'pending'";
            sqlite3_stmt* statement = connection->Prepare(sql);
            TStatementUse use(statement);
            ok = statement != nullptr;
            if (ok) {
                BindText(statement, 1, id);
                BindText(statement, 2, claim);
                BindText(statement, 3, verdict.listed ? "listed" : "refused");
                BindText(statement, 4, verdict.reason);
                sqlite3_bind_int64(statement, 5, verdict.score);
                sqlite3_bind_int64(statement, 6, verdict.frames);
                BindText(statement, 7, verdict.name);
                // An empty version keeps the one stored by Submit.
                BindText(statement, 8, verdict.version);
                sqlite3_bind_int64(statement, 9, nowMs);
                ok = sqlite3_step(statement) == SQLITE_DONE;
                written = ok && sqlite3_changes(connection->db) == 1;
            }
        }
        if (ok && written && verdict.listed) {
            static const char* const sql = "UPDATE table_state SET listed = listed + 1";
            sqlite3_stmt* statement = connection->Prepare(sql);
            TStatementUse use(statement);
            ok = statement && sqlite3_step(statement) == SQLITE_DONE;
        }
        if (ok && written && verdict.listed) {
            // Reads the count that this transaction has just raised: from 7 listed, the entry gets
            // 8.
            static const char* const sql =
                "UPDATE submissions SET listed_seq = (SELECT listed FROM table_state) WHERE id = ?1";
            sqlite3_stmt* statement = connection->Prepare(sql);
            TStatementUse use(statement);
            ok = statement != nullptr;
            if (ok) {
                BindText(statement, 1, id);
                ok = sqlite3_step(statement) == SQLITE_DONE;
            }
        }
        ok = connection->Execute(ok && written ? "COMMIT" : "ROLLBACK") && ok;
        Give(std::move(connection));
        return ok && written;
    }

    // Undoes Claim: the row is free at once, and attempts goes back, say from 2 to 1. A claim that
    // is no longer the row's own matches nothing. Errors are not reported; the lease then frees
    // the row in time.
    void Release(const std::string& id, const std::string& claim) override {
        auto connection = Take();
        if (!connection) return;
        {
            static const char* const sql =
                "UPDATE submissions SET claim = '', lease_ms = 0, attempts = attempts - 1 "
                "WHERE id = ?1 AND claim = ?2 AND status = 'pending'";
            sqlite3_stmt* statement = connection->Prepare(sql);
            TStatementUse use(statement);
            if (statement) {
                BindText(statement, 1, id);
                BindText(statement, 2, claim);
                sqlite3_step(statement);
            }
        }
        Give(std::move(connection));
    }

private:
    std::unique_ptr<TConnection> Connect(std::string& error) {
        auto connection = std::make_unique<TConnection>();
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path_.c_str(), &connection->db, flags, nullptr) != SQLITE_OK) {
            error = "cannot open the database " + path_ + ": " +
                    (connection->db ? sqlite3_errmsg(connection->db) : "out of memory");
            return nullptr;
        }
        // A writer waits for another (a second process on the file) rather than fail.
        sqlite3_busy_timeout(connection->db, 10000);
        connection->Execute("PRAGMA synchronous = NORMAL");
        connection->Execute("PRAGMA foreign_keys = ON");
        return connection;
    }

    // Moves the last returned connection out of the pool, its statements still prepared. When none
    // is idle it opens another, outside the lock so that other threads are not held up. Null when
    // the file cannot be opened.
    std::unique_ptr<TConnection> Take() {
        {
            std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                auto connection = std::move(idle_.back());
                idle_.pop_back();
                return connection;
            }
        }
        std::string error;
        return Connect(error);
    }

    // Any thread may get this connection next, so no statement of it may still be in use.
    void Give(std::unique_ptr<TConnection> connection) {
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(connection));
    }

    std::string path_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<TConnection>> idle_;
};

}  // namespace

std::unique_ptr<TScoreStore> OpenSqliteStore(const std::string& path, std::string& error) {
    auto store = std::make_unique<TSqliteStore>(path);
    if (!store->Open(error)) return nullptr;
    return store;
}

// rfind at position 0 tests for a prefix, and minds the case. An address that starts with either
// PostgreSQL scheme goes to that store, while "scores.db", like any other text, is taken as the
// path of a SQLite file.
std::unique_ptr<TScoreStore> OpenScoreStore(const std::string& database, std::string& error) {
    if (database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0)
        return OpenPostgresStore(database, error);
    return OpenSqliteStore(database, error);
}
