// The check of a recording: the game's own replay program plays it again in a child
// process held to limits of CPU time, memory and wall clock.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

struct verifier_limits {
    std::string program;  // starshards-replay
    int seconds = 60;     // CPU time; the wall clock allows twice as much
    uint64_t memory_bytes = 1024ULL << 20;  // 0: no limit
};

// Six hours of play at 50 frames a second; a longer recording is refused unplayed.
constexpr int32_t MAX_BOARD_FRAMES = 6 * 3600 * 50;

struct check_result {
    enum kind {
        verified,      // played to the end as recorded
        not_a_replay,  // the bytes are not a recording (400)
        refused,       // a recording, but not one the board ranks (422)
        failed,        // the verifier could not say, within its limits (422)
        duplicate,     // the same game is on the board already (409)
    } outcome = failed;
    std::string why;       // for all but verified: a few words, safe to show
    std::string identity;  // of the game played, from the recording's header
    int32_t score = 0;
    int32_t level = 0;
    int32_t frames = 0;
    int32_t frame = -1;  // where a recording that does not verify goes out of sync
};

// Reads the recording's header, asks on_board whether its game is there already, and
// plays it when it is not; blocks for as long as that takes, within the limits.
check_result check_recording(const verifier_limits& limits, std::span<const uint8_t> recording,
                             const std::function<bool(const std::string& identity)>& on_board);
