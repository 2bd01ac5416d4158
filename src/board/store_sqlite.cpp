// The SQLite store: one file in WAL mode with full sync, so that a committed run is on
// the disk and a crash leaves nothing half-written; a few connections, one per caller
// at a time.
#include <sqlite3.h>

#include <filesystem>

#include "board/pool.h"
#include "board/store_backends.h"

namespace {

// The schema, step by step: a database at version N gets the steps after N.
const char* const MIGRATIONS[] = {
    // 1: the runs.
    "CREATE TABLE runs ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " identity TEXT NOT NULL UNIQUE,"
    " name TEXT NOT NULL,"
    " score INTEGER NOT NULL,"
    " level INTEGER NOT NULL,"
    " frames INTEGER NOT NULL,"
    " submitted INTEGER NOT NULL,"
    " replay BLOB NOT NULL);"
    "CREATE INDEX runs_by_rank ON runs (score DESC, submitted, id);",
    // 2: start tokens, and whether a run was timed by one.
    "ALTER TABLE runs ADD COLUMN timed INTEGER NOT NULL DEFAULT 0;"
    "CREATE TABLE starts ("
    " token TEXT PRIMARY KEY,"
    " created INTEGER NOT NULL,"
    " run INTEGER REFERENCES runs (id));"
    "CREATE INDEX starts_by_age ON starts (created);",
};
// Entry i takes a database from version i to i + 1, so the array's length is the newest version.
// New steps go at the end: a database past a step never runs it again, so an edit to an old entry
// would not reach it.
constexpr int SCHEMA_VERSION = sizeof MIGRATIONS / sizeof MIGRATIONS[0];

// A full disk, an I/O error or a lock held too long pass; the caller may try again.
[[noreturn]] void fail(sqlite3* db, int rc, const char* doing)
{
    std::string text = std::string(doing) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    // The low byte of an extended result code is its primary code: SQLITE_IOERR_READ is 266, and
    // 266 & 0xff gives 10, SQLITE_IOERR.
    switch (rc & 0xff) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_CANTOPEN:
    case SQLITE_NOMEM:
    case SQLITE_READONLY:
        throw store_unavailable(text);
    default:
        throw std::runtime_error(text);
    }
}

// One prepared statement, its values bound by position, finalized on every way out.
class statement {
public:
    statement(sqlite3* db, const char* sql) : db_(db)
    {
        // A failed prepare leaves stmt_ null, so nothing leaks although the destructor does not
        // run when the constructor throws.
        int rc = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
        if (rc != SQLITE_OK) {
            fail(db, rc, "prepare");
        }
    }
    ~statement() { sqlite3_finalize(stmt_); }
    statement(const statement&) = delete;
    statement& operator=(const statement&) = delete;

    // Positions count from 1 here, while the columns read after step() count from 0. Each bind
    // returns the statement so that calls can be chained.
    statement& bind(int i, int64_t v)
    {
        check(sqlite3_bind_int64(stmt_, i, v));
        return *this;
    }
    statement& bind(int i, const std::string& v)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the string may be gone
        // before step() runs.
        check(sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    statement& bind(int i, const std::vector<uint8_t>& v)
    {
        check(sqlite3_bind_blob(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    // Whether a row came; done when false.
    bool step()
    {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) {
            return true;
        }
        if (rc != SQLITE_DONE) {
            fail(db_, rc, "step");
        }
        return false;
    }
    int64_t integer(int col) { return sqlite3_column_int64(stmt_, col); }
    std::string text(int col)
    {
        // The text must be fetched before its length, since the fetch may convert the value and
        // change its size. A NULL column becomes an empty string.
        const unsigned char* t = sqlite3_column_text(stmt_, col);
        return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(stmt_, col)))
                 : std::string();
    }
    // Copies the bytes out, because SQLite's pointer dies with the next step or the finalize. An
    // empty blob comes back as a null pointer with length 0, which makes an empty vector.
    std::vector<uint8_t> blob(int col)
    {
        const auto* b = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, col));
        return std::vector<uint8_t>(b, b + sqlite3_column_bytes(stmt_, col));
    }

private:
    void check(int rc)
    {
        if (rc != SQLITE_OK) {
            fail(db_, rc, "bind");
        }
    }
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Runs every statement in the string, which the migrations rely on. On failure the SQL itself
// opens the error message.
void exec(sqlite3* db, const char* sql)
{
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        fail(db, rc, sql);
    }
}

// A transaction that rolls back unless committed; BEGIN IMMEDIATE takes the write lock
// at once, so that two writers wait for each other instead of failing at the commit.
class transaction {
public:
    explicit transaction(sqlite3* db, bool write) : db_(db) { exec(db, write ? "BEGIN IMMEDIATE" : "BEGIN"); }
    ~transaction()
    {
        // Autocommit is back on after a successful COMMIT, or when SQLite has itself rolled back
        // after an error; a second ROLLBACK would then have nothing to end. The result is ignored
        // because a destructor must not throw.
        if (!sqlite3_get_autocommit(db_)) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    transaction(const transaction&) = delete;
    transaction& operator=(const transaction&) = delete;
    void commit() { exec(db_, "COMMIT"); }

private:
    sqlite3* db_;
};

sqlite3* open_connection(const std::string& path)
{
    sqlite3* db = nullptr;
    // NOMUTEX leaves out SQLite's own lock on the connection, so two threads must never use one at
    // the same time; the pool's leases keep them apart.
    int rc = sqlite3_open_v2(path.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // The message belongs to the handle, so it is copied before the close. A failed open
        // usually still returns a handle, which has to be closed too.
        std::string why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        throw std::runtime_error(path + ": " + why);
    }
    // Waits up to ten seconds for another connection's lock before SQLITE_BUSY. It is set first so
    // that the switch to WAL below waits as well.
    sqlite3_busy_timeout(db, 10000);
    try {
        statement mode(db, "PRAGMA journal_mode=WAL");
        if (!mode.step() || mode.text(0) != "wal") {
            throw std::runtime_error(path + ": cannot be put into WAL mode");
        }
        exec(db, "PRAGMA synchronous=FULL");
        // SQLite keeps this setting per connection, not in the file, so each newly opened one
        // needs it.
        exec(db, "PRAGMA foreign_keys=ON");
    } catch (...) {
        // Unwinding has finalized the statement above by now; sqlite3_close refuses a connection
        // that still has one.
        sqlite3_close(db);
        throw;
    }
    return db;
}

void migrate(sqlite3* db, const std::string& path)
{
    // The write lock is held from before the version is read, so two processes starting together
    // migrate one after the other. All steps and the new version commit together, or none do.
    transaction t(db, true);
    exec(db, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    statement read(db, "SELECT version FROM schema_version");
    // A new database has no row and counts as version 0.
    int version = read.step() ? static_cast<int>(read.integer(0)) : 0;
    if (version > SCHEMA_VERSION) {
        throw std::runtime_error(path + ": its schema is version " + std::to_string(version) +
                                 ", newer than this board's " + std::to_string(SCHEMA_VERSION));
    }
    // At version 1 the loop runs only MIGRATIONS[1], the second step, and the row is then updated
    // to 2. At version 0 both run and the row is inserted.
    for (int v = version; v < SCHEMA_VERSION; ++v) {
        exec(db, MIGRATIONS[v]);
    }
    if (version == 0) {
        statement(db, "INSERT INTO schema_version (version) VALUES (?)").bind(1, SCHEMA_VERSION).step();
    } else if (version < SCHEMA_VERSION) {
        statement(db, "UPDATE schema_version SET version = ?").bind(1, SCHEMA_VERSION).step();
    }
    t.commit();
}

// read_run takes these columns by position, so the order here and its indexes must change
// together.
const char* const RUN_COLUMNS = "id, name, score, level, frames, submitted, timed";

board_run read_run(statement& s)
{
    board_run r;
    r.id = s.integer(0);
    r.name = s.text(1);
    r.score = static_cast<int32_t>(s.integer(2));
    r.level = static_cast<int32_t>(s.integer(3));
    r.frames = static_cast<int32_t>(s.integer(4));
    r.submitted_ms = s.integer(5);
    r.timed = s.integer(6) != 0;
    return r;
}

// 1 + the runs ahead: a higher score, or the same one sent earlier.
int64_t rank_of(sqlite3* db, const board_run& r)
{
    // The run never counts itself, as its own id is not below itself. With 500 sent at 10, 500
    // sent at 20 and 300, the second has one run ahead and ranks 2.
    statement s(db,
                "SELECT count(*) FROM runs WHERE score > ?1"
                " OR (score = ?1 AND (submitted < ?2 OR (submitted = ?2 AND id < ?3)))");
    s.bind(1, r.score).bind(2, r.submitted_ms).bind(3, r.id);
    s.step();
    return s.integer(0) + 1;
}

// A connection of the pool: one that cannot be opened leaves the board unavailable, not
// broken; an open one always serves.
struct sqlite_connection {
    using connection = sqlite3;
    static sqlite3* open(const std::string& path)
    {
        try {
            return open_connection(path);
        } catch (...) {
            throw store_unavailable("cannot open " + path);
        }
    }
    static bool usable(sqlite3*) { return true; }
    static void close(sqlite3* db) { sqlite3_close(db); }
};

// The first connection, on which the schema is brought up to date.
sqlite3* migrated_connection(const std::string& path)
{
    sqlite3* db = open_connection(path);
    try {
        migrate(db, path);
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    return db;
}

// Each method leases a connection for its own duration. The lease is declared first and so
// destroyed last: statements are finalized and an open transaction rolled back before the
// connection returns to the pool.
class sqlite_store : public board_store {
public:
    // The migration runs while the pool's arguments are evaluated, so the schema is current before
    // the pool exists.
    sqlite_store(const std::string& path, int connections)
        : pool_(path, connections, migrated_connection(path))
    {
    }

    add_outcome add_run(const new_run& run, board_run& out) override
    {
        lease db(pool_);
        transaction t(db.get(), true);
        // Read once the write lock is held, so time spent waiting for another writer does not put
        // this run ahead of it.
        const int64_t submitted = unix_ms();
        bool timed = false;
        if (!run.start_token.empty()) {
            // A token already claimed by a run is treated like one that does not exist. The write
            // transaction covers this check and the claim below, so two runs cannot both use a
            // token.
            statement s(db.get(), "SELECT created FROM starts WHERE token = ? AND run IS NULL");
            s.bind(1, run.start_token);
            if (!s.step()) {
                return add_outcome::unknown_token;
            }
            timed = is_timed(submitted - s.integer(0), run.frames);
        }
        statement insert(db.get(),
                         "INSERT INTO runs (identity, name, score, level, frames, submitted, timed, replay)"
                         " VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (identity) DO NOTHING RETURNING id");
        insert.bind(1, run.identity).bind(2, run.name).bind(3, run.score).bind(4, run.level);
        insert.bind(5, run.frames).bind(6, submitted).bind(7, timed ? 1 : 0).bind(8, run.replay);
        // A known identity inserts nothing and returns no row. Leaving here rolls back, and the
        // start token stays unclaimed.
        if (!insert.step()) {
            return add_outcome::already_on_board;
        }
        out.id = insert.integer(0);
        // Runs the insert to its end: SQLite refuses a COMMIT while a write statement is
        // unfinished, and this one is finalized only when the method returns.
        while (insert.step()) {
        }
        if (!run.start_token.empty()) {
            statement(db.get(), "UPDATE starts SET run = ? WHERE token = ?")
                .bind(1, out.id).bind(2, run.start_token).step();
        }
        out.name = run.name;
        out.score = run.score;
        out.level = run.level;
        out.frames = run.frames;
        out.submitted_ms = submitted;
        out.timed = timed;
        // rank_of reads the score, time and id from out, so they must be filled in first. Counting
        // before the commit keeps other writers from changing the rank in between.
        out.rank = rank_of(db.get(), out);
        t.commit();
        return add_outcome::added;
    }

    bool has_identity(const std::string& identity) override
    {
        lease db(pool_);
        // The answer holds only for this moment; the UNIQUE identity in add_run decides in the
        // end.
        statement s(db.get(), "SELECT 1 FROM runs WHERE identity = ?");
        s.bind(1, identity);
        return s.step();
    }

    std::vector<board_run> list(int limit, int64_t offset) override
    {
        lease db(pool_);
        statement s(db.get(), (std::string("SELECT ") + RUN_COLUMNS +
                               " FROM runs ORDER BY score DESC, submitted, id LIMIT ? OFFSET ?").c_str());
        s.bind(1, limit).bind(2, offset);
        std::vector<board_run> runs;
        while (s.step()) {
            runs.push_back(read_run(s));
            // The query sorts in the order rank_of counts by, so position gives the rank: with
            // offset 20 the first row gets 20 + 1 = 21.
            runs.back().rank = offset + static_cast<int64_t>(runs.size());
        }
        return runs;
    }

    std::optional<board_run> find(int64_t id) override
    {
        lease db(pool_);
        // The read transaction gives both queries one snapshot, so the rank fits the row even if a
        // run is added between them.
        transaction t(db.get(), false);
        statement s(db.get(), (std::string("SELECT ") + RUN_COLUMNS + " FROM runs WHERE id = ?").c_str());
        s.bind(1, id);
        if (!s.step()) {
            return std::nullopt;
        }
        board_run r = read_run(s);
        r.rank = rank_of(db.get(), r);
        return r;
    }

    std::optional<std::vector<uint8_t>> replay(int64_t id) override
    {
        lease db(pool_);
        statement s(db.get(), "SELECT replay FROM runs WHERE id = ?");
        s.bind(1, id);
        if (!s.step()) {
            return std::nullopt;
        }
        return s.blob(0);
    }

    void add_start(const std::string& token) override
    {
        const int64_t created_ms = unix_ms();
        lease db(pool_);
        transaction t(db.get(), true);
        // Each new token clears out the unclaimed ones past their lifetime, so abandoned starts do
        // not pile up. Claimed tokens stay with their runs.
        statement(db.get(), "DELETE FROM starts WHERE created < ? AND run IS NULL")
            .bind(1, created_ms - START_TOKEN_LIFETIME_MS).step();
        statement(db.get(), "INSERT INTO starts (token, created) VALUES (?, ?)")
            .bind(1, token).bind(2, created_ms).step();
        t.commit();
    }

private:
    using lease = connection_pool<sqlite_connection>::lease;
    connection_pool<sqlite_connection> pool_;
};

}  // namespace

std::unique_ptr<board_store> open_sqlite_store(const std::string& path, int connections)
{
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // SQLite creates the file but not its directories. A bare file name has an empty parent and
    // needs none.
    if (!parent.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
        if (ec) {
            throw std::runtime_error(parent.string() + ": " + ec.message());
        }
    }
    return std::make_unique<sqlite_store>(path, connections);
}
