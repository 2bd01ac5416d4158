// The PostgreSQL store: any number of boards share one database, so everything a board
// answers (the rank, the tokens, whether a run is there) comes from it, and each
// submission is one committed transaction.
#include <libpq-fe.h>

#include <charconv>
#include <cstring>

#include "board/pool.h"
#include "board/store_backends.h"

namespace {

// Entry v takes the schema from version v to v + 1, and migrate() runs the entries from the stored
// version on. A new step goes at the end: a database that already passed an entry never runs it
// again, so editing or reordering old entries would leave it with a different schema from a new
// one.
const char* const MIGRATIONS[] = {
    // 1: the runs.
    "CREATE TABLE runs ("
    " id BIGSERIAL PRIMARY KEY,"
    " identity TEXT NOT NULL UNIQUE,"
    " name TEXT NOT NULL,"
    " score INTEGER NOT NULL,"
    " level INTEGER NOT NULL,"
    " frames INTEGER NOT NULL,"
    " submitted BIGINT NOT NULL,"
    " replay BYTEA NOT NULL);"
    "CREATE INDEX runs_by_rank ON runs (score DESC, submitted, id);",
    // 2: start tokens, and whether a run was timed by one.
    "ALTER TABLE runs ADD COLUMN timed BOOLEAN NOT NULL DEFAULT FALSE;"
    "CREATE TABLE starts ("
    " token TEXT PRIMARY KEY,"
    " created BIGINT NOT NULL,"
    " run BIGINT REFERENCES runs (id));"
    "CREATE INDEX starts_by_age ON starts (created);",
};
constexpr int SCHEMA_VERSION = sizeof MIGRATIONS / sizeof MIGRATIONS[0];
// The advisory lock under which one board at a time makes or upgrades the schema.
constexpr const char* SCHEMA_LOCK = "SELECT pg_advisory_xact_lock(5353524201)";

// One result, cleared on every way out.
class result {
public:
    explicit result(PGresult* r) : r_(r) {}
    ~result() { PQclear(r_); }
    // The source gives up its pointer, so the result is cleared once; PQclear does nothing with
    // nullptr.
    result(result&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
    result(const result&) = delete;
    result& operator=(const result&) = delete;
    int rows() const { return PQntuples(r_); }
    std::string text(int row, int col) const { return PQgetvalue(r_, row, col); }
    // Reads a value that came in text format. Parsing stops at the first character that is not
    // part of a number, and an SQL NULL or other text with no leading number gives 0, so columns
    // read here must be cast to numbers in the query.
    int64_t integer(int row, int col) const
    {
        const char* v = PQgetvalue(r_, row, col);
        int64_t n = 0;
        std::from_chars(v, v + std::strlen(v), n);
        return n;
    }
    PGresult* get() const { return r_; }
    // Needs a result asked for in binary format, as replay() does; in text format these would be
    // the characters of PostgreSQL's escaped form. The length comes from libpq because the data
    // may hold zero bytes.
    std::vector<uint8_t> bytes(int row, int col) const
    {
        const auto* v = reinterpret_cast<const uint8_t*>(PQgetvalue(r_, row, col));
        return std::vector<uint8_t>(v, v + PQgetlength(r_, row, col));
    }

private:
    PGresult* r_;
};

// Text values but for the bytes of a replay, which go as they are.
struct param {
    std::string text;
    // Not owned: the vector must outlive the run_query() call it is passed to.
    const std::vector<uint8_t>* bytes = nullptr;
    param(std::string t) : text(std::move(t)) {}
    param(const char* t) : text(t) {}
    param(int64_t v) : text(std::to_string(v)) {}
    param(int32_t v) : text(std::to_string(v)) {}
    param(const std::vector<uint8_t>& b) : bytes(&b) {}
};

// Lost connections, a full disk, a server shutting down and lock conflicts pass: the
// client may try again.
bool passing_state(const char* state)
{
    // Two characters match a whole class of SQLSTATE codes, so 53100, a full disk, passes by "53".
    // The third character in "57P" matters: 57014, a cancelled statement, does not pass. A null
    // state means the error came from libpq and not from the server.
    return state == nullptr || std::strncmp(state, "08", 2) == 0 || std::strncmp(state, "53", 2) == 0 ||
           std::strncmp(state, "57P", 3) == 0 || std::strcmp(state, "40001") == 0 ||
           std::strcmp(state, "40P01") == 0 || std::strncmp(state, "58", 2) == 0;
}

// Sends one statement with its values apart from the SQL text, so no value needs quoting. The
// server infers the type of each parameter from its place in the statement. Returns only on
// success; a failure becomes store_unavailable when trying again may help, else
// std::runtime_error.
result run_query(PGconn* c, const char* sql, std::initializer_list<param> params = {}, bool binary_result = false)
{
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    for (const param& p : params) {
        if (p.bytes) {
            values.push_back(reinterpret_cast<const char*>(p.bytes->data()));
            lengths.push_back(static_cast<int>(p.bytes->size()));
            formats.push_back(1);
        } else {
            // Points into the caller's parameter list, which lives until this call returns.
            values.push_back(p.text.c_str());
            // libpq ignores the length of a text value and reads up to its final zero.
            lengths.push_back(0);
            formats.push_back(0);
        }
    }
    result r(PQexecParams(c, sql, static_cast<int>(values.size()), nullptr, values.data(), lengths.data(),
                          formats.data(), binary_result ? 1 : 0));
    // PQexecParams gives nullptr only when out of memory or without a connection.
    PGresult* raw = r.get();
    ExecStatusType status = raw ? PQresultStatus(raw) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const char* state = raw ? PQresultErrorField(raw, PG_DIAG_SQLSTATE) : nullptr;
        std::string why = PQerrorMessage(c);
        // A dropped connection counts as passing whatever state the result carries.
        if (passing_state(state) || PQstatus(c) != CONNECTION_OK) {
            throw store_unavailable("postgresql: " + why);
        }
        throw std::runtime_error("postgresql: " + why);
    }
    return r;
}

// Statements without values, several in one text: the schema's steps.
void run_script(PGconn* c, const char* sql)
{
    // PQexecParams takes a single statement, so the steps need PQexec. It stops at the first
    // statement that fails and returns that error, so checking the one result covers the whole
    // text.
    result r(PQexec(c, sql));
    if (r.get() == nullptr || PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
        throw std::runtime_error(std::string("postgresql: ") + PQerrorMessage(c));
    }
}

// A transaction that rolls back unless committed.
class transaction {
public:
    explicit transaction(PGconn* c) : c_(c) { run_query(c, "BEGIN"); }
    // Runs on early returns and exceptions alike. The outcome of the ROLLBACK is ignored, since a
    // destructor must not throw and a lost connection ends the transaction anyway.
    ~transaction()
    {
        if (!done_) {
            PQclear(PQexec(c_, "ROLLBACK"));
        }
    }
    transaction(const transaction&) = delete;
    transaction& operator=(const transaction&) = delete;
    void commit()
    {
        // Set before the COMMIT is sent: if that fails and throws, the destructor must not follow
        // it with a ROLLBACK.
        done_ = true;
        run_query(c_, "COMMIT");
    }

private:
    PGconn* c_;
    bool done_ = false;
};

PGconn* connect(const std::string& uri)
{
    PGconn* c = PQconnectdb(uri.c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        // The message belongs to the connection, so it is copied before PQfinish frees it. A
        // failed connection must be finished too.
        std::string why = PQerrorMessage(c);
        PQfinish(c);
        throw store_unavailable("postgresql: " + why);
    }
    // Notices (such as "relation already exists, skipping") are not the board's log.
    PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
    return c;
}

void migrate(PGconn* c)
{
    transaction t(c);
    // Taken before the version is read: a second board starting at the same time waits here, then
    // reads the version the first one committed and finds nothing left to do. The lock goes with
    // the end of the transaction.
    run_query(c, SCHEMA_LOCK);
    run_query(c, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    result read = run_query(c, "SELECT version FROM schema_version");
    int version = read.rows() > 0 ? static_cast<int>(read.integer(0, 0)) : 0;
    if (version > SCHEMA_VERSION) {
        throw std::runtime_error("postgresql: the board's schema is version " + std::to_string(version) +
                                 ", newer than this board's " + std::to_string(SCHEMA_VERSION));
    }
    // From version 1 only MIGRATIONS[1] runs; from 0, a new database, all of them do. The steps
    // and the new version number commit together, so a failed step leaves the old schema with its
    // old number.
    for (int v = version; v < SCHEMA_VERSION; ++v) {
        run_script(c, MIGRATIONS[v]);
    }
    if (version == 0) {
        run_query(c, "INSERT INTO schema_version (version) VALUES ($1)", {int32_t{SCHEMA_VERSION}});
    } else if (version < SCHEMA_VERSION) {
        run_query(c, "UPDATE schema_version SET version = $1", {int32_t{SCHEMA_VERSION}});
    }
    t.commit();
}

// The database's clock, which every board of one database shares: submissions and
// tokens are timed by it, whatever the boards' own clocks say.
int64_t database_ms(PGconn* c)
{
    return run_query(c, "SELECT (extract(epoch FROM clock_timestamp()) * 1000)::bigint").integer(0, 0);
}

// The column order is what read_run() indexes by. The cast of timed gives "1" or "0"; a plain
// boolean would arrive as "t" or "f", which integer() reads as 0.
const char* const SELECT_RUN =
    "SELECT id, name, score, level, frames, submitted, timed::int FROM runs";

// Leaves rank at 0: list() derives it from the position, find() from rank_of().
board_run read_run(const result& r, int row)
{
    board_run b;
    b.id = r.integer(row, 0);
    b.name = r.text(row, 1);
    b.score = static_cast<int32_t>(r.integer(row, 2));
    b.level = static_cast<int32_t>(r.integer(row, 3));
    b.frames = static_cast<int32_t>(r.integer(row, 4));
    b.submitted_ms = r.integer(row, 5);
    b.timed = r.integer(row, 6) != 0;
    return b;
}

// Counts the runs ahead of b: a higher score, then an earlier time, then a lower id. With scores
// 900, 900 and 800 submitted at 10, 20 and 5, the second 900 has one run ahead and ranks 2. This
// must stay the same order as in list(), or the two would give one run different ranks. The run's
// own row is not counted.
int64_t rank_of(PGconn* c, const board_run& b)
{
    result r = run_query(c,
                         "SELECT count(*) FROM runs WHERE score > $1"
                         " OR (score = $1 AND (submitted < $2 OR (submitted = $2 AND id < $3)))",
                         {b.score, b.submitted_ms, b.id});
    return r.integer(0, 0) + 1;
}

struct postgresql_connection {
    using connection = PGconn;
    static PGconn* open(const std::string& uri) { return connect(uri); }
    // Reads the status libpq holds and sends nothing, so a connection the server has dropped can
    // look usable until a command fails on it.
    static bool usable(PGconn* c) { return PQstatus(c) == CONNECTION_OK; }
    static void close(PGconn* c) { PQfinish(c); }
};

// The first connection, on which the schema is brought up to date.
PGconn* migrated_connection(const std::string& uri)
{
    PGconn* c = connect(uri);
    // Until this function returns, the connection has no other owner. The transaction in migrate()
    // has already been rolled back when the handler closes it.
    try {
        migrate(c);
    } catch (...) {
        PQfinish(c);
        throw;
    }
    return c;
}

class postgresql_store : public board_store {
public:
    postgresql_store(const std::string& uri, int connections) : pool_(uri, connections, migrated_connection(uri))
    {
    }

    add_outcome add_run(const new_run& run, board_run& out) override
    {
        // The lease is declared before the transaction, here and below, so that it is destroyed
        // after it: the rollback still has its connection.
        lease c(pool_);
        transaction t(c.get());
        const int64_t submitted = database_ms(c.get());
        bool timed = false;
        if (!run.start_token.empty()) {
            // The row stays locked until the commit: two runs sent with one token at once
            // cannot both take it.
            result r = run_query(c.get(), "SELECT created FROM starts WHERE token = $1 AND run IS NULL FOR UPDATE",
                                 {run.start_token});
            // No row means the token was never issued, was removed for age or is already bound to
            // a run.
            if (r.rows() == 0) {
                return add_outcome::unknown_token;
            }
            // A token 58800 ms old with 3000 frames is just timed: 58800 * 50 equals 3000 * 980.
            // One millisecond less and the run is still added, but as untimed.
            timed = is_timed(submitted - r.integer(0, 0), run.frames);
        }
        result inserted = run_query(
            c.get(),
            "INSERT INTO runs (identity, name, score, level, frames, submitted, timed, replay)"
            " VALUES ($1, $2, $3, $4, $5, $6, $7, $8) ON CONFLICT (identity) DO NOTHING RETURNING id",
            {run.identity, run.name, run.score, run.level, run.frames, submitted, timed ? "true" : "false",
             run.replay});
        // The identity is taken and nothing was inserted. Returning rolls back, so the start token
        // stays unbound.
        if (inserted.rows() == 0) {
            return add_outcome::already_on_board;
        }
        out.id = inserted.integer(0, 0);
        if (!run.start_token.empty()) {
            run_query(c.get(), "UPDATE starts SET run = $1 WHERE token = $2", {out.id, run.start_token});
        }
        out.name = run.name;
        out.score = run.score;
        out.level = run.level;
        out.frames = run.frames;
        out.submitted_ms = submitted;
        out.timed = timed;
        // Needs the id, score and time set above. out is filled before the commit, so it counts
        // only when added is returned.
        out.rank = rank_of(c.get(), out);
        t.commit();
        return add_outcome::added;
    }

    bool has_identity(const std::string& identity) override
    {
        lease c(pool_);
        // Only a snapshot: another board may add the identity right after, and the unique column
        // in add_run() has the last word.
        return run_query(c.get(), "SELECT 1 FROM runs WHERE identity = $1", {identity}).rows() > 0;
    }

    std::vector<board_run> list(int limit, int64_t offset) override
    {
        lease c(pool_);
        result r = run_query(c.get(),
                             (std::string(SELECT_RUN) + " ORDER BY score DESC, submitted, id LIMIT $1 OFFSET $2").c_str(),
                             {int32_t{limit}, offset});
        std::vector<board_run> runs;
        for (int i = 0; i < r.rows(); ++i) {
            runs.push_back(read_run(r, i));
            // Positions stand for ranks because the id makes the order total: with offset 50 the
            // first row is 51.
            runs.back().rank = offset + i + 1;
        }
        return runs;
    }

    std::optional<board_run> find(int64_t id) override
    {
        lease c(pool_);
        transaction t(c.get());
        result r = run_query(c.get(), (std::string(SELECT_RUN) + " WHERE id = $1").c_str(), {id});
        if (r.rows() == 0) {
            return std::nullopt;
        }
        board_run b = read_run(r, 0);
        b.rank = rank_of(c.get(), b);
        t.commit();
        return b;
    }

    std::optional<std::vector<uint8_t>> replay(int64_t id) override
    {
        lease c(pool_);
        result r = run_query(c.get(), "SELECT replay FROM runs WHERE id = $1", {id}, true);
        if (r.rows() == 0) {
            return std::nullopt;
        }
        return r.bytes(0, 0);
    }

    void add_start(const std::string& token) override
    {
        lease c(pool_);
        transaction t(c.get());
        const int64_t created_ms = database_ms(c.get());
        // Tokens bound to a run are kept, so a used token cannot be issued again: the primary key
        // makes the INSERT fail, and the clean-up rolls back with it.
        run_query(c.get(), "DELETE FROM starts WHERE created < $1 AND run IS NULL",
                  {created_ms - START_TOKEN_LIFETIME_MS});
        run_query(c.get(), "INSERT INTO starts (token, created) VALUES ($1, $2)", {token, created_ms});
        t.commit();
    }

private:
    using lease = connection_pool<postgresql_connection>::lease;
    connection_pool<postgresql_connection> pool_;
};

}  // namespace

std::unique_ptr<board_store> open_postgresql_store(const std::string& uri, int connections)
{
    return std::make_unique<postgresql_store>(uri, connections);
}
