// A game's recording: where each part of it started, every frame's input, and checks of
// the world along the way, from which the game plays again exactly.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/input.h"
#include "game/loop.h"
#include "game/random.h"
#include "game/world.h"

// Every 50th frame of a part, a check of the world and of the random sequence.
constexpr int CHECK_EVERY = 50;

// Bounds of one recording: eight hours of play, ten key events a second, a hundred
// times left and continued. A game that outgrows them is recorded up to there.
constexpr int MAX_RECORDED_FRAMES = 8 * 3600 * 50;
constexpr int MAX_CHECKS = MAX_RECORDED_FRAMES / CHECK_EVERY;
constexpr int MAX_INPUT_ENTRIES = 8 * 3600 * 10;
constexpr int MAX_PARTS = 100;

constexpr int VERSION_CHARS = 16;

// What was there when a part began, before the game was entered: the game enters a
// new game or continues this one from it.
struct part_start {
    random_state rng;
    world_rec world;
    int32_t text_zoom;
    char zoom_str[ZOOM_STR_SIZE];
};

struct replay_check {
    uint32_t hash;  // of the world, the loop and the random sequence (state_hash)
    int32_t score;
};

// One input of one frame: the frame's number in its part (1 up) and the record.
struct replay_input {
    int32_t frame;
    input_event event;
};

// One sitting: entered from the title screen, played until the game was left or over.
struct replay_part {
    part_start start;
    int64_t started;      // Unix time, milliseconds
    int32_t frames;       // played in this part, 1 up
    int32_t first_input;  // its inputs and checks, in the recording's arrays
    int32_t inputs;
    int32_t first_check;
    int32_t checks;
    uint64_t end_hash;    // state_hash after its last frame
    uint64_t end_world;   // saved_world_hash after its last frame
};

// The whole recording as it is kept in memory: fixed arrays, filled as the game goes.
struct recording {
    uint64_t rules;       // rules_identity() of the game that played it
    uint32_t generator;   // RANDOM_GENERATOR of that game
    char version[VERSION_CHARS];  // its version, NUL-padded
    int32_t parts;
    replay_part part[MAX_PARTS];
    int32_t inputs;
    replay_input input[MAX_INPUT_ENTRIES];
    int32_t checks;
    replay_check check[MAX_CHECKS];
    // The end: after the last frame of the last part.
    int32_t frames;
    int32_t score;
    int32_t level;
    int32_t over;         // 1: the game ended; 0: it waits to be continued
    uint64_t end_hash;
};

// The generator's identity in a recording: glibc's additive feedback sequence.
constexpr uint32_t RANDOM_GENERATOR = 1;

// A file is never larger than the largest recording.
size_t recording_file_limit();

// A hash of the game's whole state between frames: the world but for the high score,
// which no rule reads, the zooming message, the loop's own record and the random
// sequence.
uint64_t state_hash(const game_screen& loop);
uint32_t check_hash(uint64_t state);

// A hash of the world as the state file keeps it, the high score aside: what a game
// continued in a later run starts from.
uint64_t saved_world_hash(const world_rec& w);

// A hash of what these rules do: a fixed game played headless, its state hashed every
// 50 frames. Any change to a rule, a constant or a table that decides a game changes it.
uint64_t rules_identity();

// The bytes of a recording, written into out (at least recording_file_limit() long);
// returns their number.
size_t encode_recording(const recording& r, uint8_t* out);

// A hash of all that decides the game the recording plays, whatever its times and the
// version that made it: the same for every copy of one game.
uint64_t recording_identity(const recording& r);

// Reads a recording from n bytes; nullptr when it is whole and well formed, else what is
// wrong with it, in a few words. Nothing in the bytes is trusted: every length, count and
// value is checked against the bounds above and the bytes there are.
const char* decode_recording(const uint8_t* data, size_t n, recording& r);

// Whether a part's start goes on from the world where the part before it ended: the
// same world as the state file keeps it, the high score aside, and either the same in
// full (a game continued in the same run) or within what the file holds (in a later run).
bool continues(const world_rec& end, const world_rec& start);

// A part's start as the UTC calendar reads it, whatever a file says. Times before 1970
// count down from it, so that the milliseconds stay 0 to 999.
struct utc_moment {
    int year, month, day;  // month 1 to 12, day 1 to 31
    int hour, minute, second, millisecond;
};
utc_moment utc_of(int64_t unix_ms);

// Whether a part begins a new game (its world holds no game pending), so that the
// recording's score is all its own play.
bool starts_new_game(const replay_part& p);
