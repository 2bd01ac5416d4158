// Submissions allowed a minute from one address, counted by one board in memory.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

struct rate_limiter {
    int per_minute = 10;  // 0: no limit
    std::mutex mutex;
    std::unordered_map<std::string, std::deque<int64_t>> recent;  // times, ms, oldest first
    int64_t last_sweep_ms = 0;
};

// 0 when one more is allowed now (and counted), else the seconds until it is.
int64_t take_submission(rate_limiter& limiter, const std::string& address, int64_t now_ms);
