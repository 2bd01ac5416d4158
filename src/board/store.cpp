// What both stores share: the choice between them and the rule of a timed run.
#include "board/store.h"

#include "board/store_backends.h"

#include <chrono>

std::unique_ptr<board_store> open_store(const std::string& database, int connections)
{
    if (database.starts_with("sqlite:")) {
        return open_sqlite_store(database.substr(7), connections);
    }
    return open_postgresql_store(database, connections);
}

int64_t unix_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

bool is_timed(int64_t token_age_ms, int32_t frames)
{
    // age >= frames * 20 ms * 0.98, in whole numbers: age * 50 >= frames * 980.
    return token_age_ms >= 0 && token_age_ms * 50 >= static_cast<int64_t>(frames) * 980;
}
