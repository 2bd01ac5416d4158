// A sliding minute per address: each allowed submission is remembered for 60 s, and an
// address with per_minute of them in that time waits for the oldest to age out.
#include "board/limiter.h"

namespace {

constexpr int64_t MINUTE_MS = 60000;

void forget_older(std::deque<int64_t>& times, int64_t now_ms)
{
    while (!times.empty() && times.front() <= now_ms - MINUTE_MS) {
        times.pop_front();
    }
}

}  // namespace

int64_t take_submission(rate_limiter& limiter, const std::string& address, int64_t now_ms)
{
    if (limiter.per_minute <= 0) {
        return 0;
    }
    std::lock_guard lock(limiter.mutex);
    // Once a minute the addresses that have sent nothing for a minute are dropped, so
    // that the table holds only the last minute's senders.
    if (now_ms - limiter.last_sweep_ms >= MINUTE_MS) {
        limiter.last_sweep_ms = now_ms;
        for (auto it = limiter.recent.begin(); it != limiter.recent.end();) {
            forget_older(it->second, now_ms);
            it = it->second.empty() ? limiter.recent.erase(it) : std::next(it);
        }
    }
    std::deque<int64_t>& times = limiter.recent[address];
    forget_older(times, now_ms);
    if (static_cast<int>(times.size()) >= limiter.per_minute) {
        int64_t wait_ms = times.front() + MINUTE_MS - now_ms;
        return (wait_ms + 999) / 1000;
    }
    times.push_back(now_ms);
    return 0;
}
