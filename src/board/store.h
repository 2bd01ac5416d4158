// Where the board keeps its runs and start tokens: SQLite or PostgreSQL, behind one set
// of calls. Every call may be made from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct board_run {
    int64_t id = 0;
    std::string name;
    int32_t score = 0;
    int32_t level = 0;
    int32_t frames = 0;
    int64_t submitted_ms = 0;  // Unix time
    bool timed = false;
    int64_t rank = 0;
};

struct new_run {
    std::string identity;  // of the game played: one run per identity
    std::string name;
    int32_t score = 0;
    int32_t level = 0;
    int32_t frames = 0;
    std::string start_token;  // empty for an untimed run
    std::vector<uint8_t> replay;
};

enum class add_outcome { added, already_on_board, unknown_token };

// The store cannot take or give data just now (a full disk, a lost database, a lock
// held too long): the client may try again later. Anything else is a std::runtime_error.
struct store_unavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class board_store {
public:
    virtual ~board_store() = default;
    // Commits the run, binding the start token to it; fills out with its row and rank.
    // The run's time is the store's clock inside the transaction, so that the order of
    // submission is the order of commits; the token's age at that time decides timed.
    virtual add_outcome add_run(const new_run& run, board_run& out) = 0;
    virtual bool has_identity(const std::string& identity) = 0;
    virtual std::vector<board_run> list(int limit, int64_t offset) = 0;
    virtual std::optional<board_run> find(int64_t id) = 0;
    virtual std::optional<std::vector<uint8_t>> replay(int64_t id) = 0;
    virtual void add_start(const std::string& token) = 0;
};

// Opens "sqlite:PATH" or "postgresql://...", making or upgrading the schema; throws
// std::runtime_error saying why it cannot.
std::unique_ptr<board_store> open_store(const std::string& database, int connections);

// Whether a run of this many frames, sent with a token this old, was timed: 20 ms a
// frame, less 2 %.
bool is_timed(int64_t token_age_ms, int32_t frames);
