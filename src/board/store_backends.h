// The two stores behind board/store.h, and what they share inside the room.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "board/store.h"

std::unique_ptr<board_store> open_sqlite_store(const std::string& path, int connections);
std::unique_ptr<board_store> open_postgresql_store(const std::string& uri, int connections);

// An unused start token older than this is removed: a page open for a day starts afresh.
constexpr int64_t START_TOKEN_LIFETIME_MS = 24LL * 3600 * 1000;

// Unix time in milliseconds, this machine's clock.
int64_t unix_ms();
