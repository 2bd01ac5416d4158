// Helpers of the recording tests: games played from scripts through the real recorder,
// the bytes of a recording as the tests know its layout, and what a check of it says.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/input.h"
#include "game/loop.h"
#include "record/recording.h"

using bytes = std::vector<uint8_t>;

// One line of a script: at a frame of the sitting (1 up), a key pressed or released.
struct scripted_key {
    int32_t frame;
    input_kind kind;
    game_key key;
};
using key_script = std::vector<scripted_key>;

// A player who from `first` to `last` fires in taps, turns one way and then the other,
// and thrusts now and then, as a person plays: a few key events a second.
key_script steady_player(int32_t first, int32_t last);

// The script with Escape pressed at the frame, where the game is left.
key_script leave_at(key_script script, int32_t frame);

// A sitting as the run makes one, the recorder around the game: the part begun and the
// game entered, then each frame's input recorded, the frame run and recorded, until the
// game ends or `most` frames have run; then the part ended. Returns the frames played.
int32_t play_sitting(const key_script& script, int32_t most, game_screen& loop);

// A new game on a seed, as a run's start-up and START begin one: the world reset and
// the sequence seeded (the sitting then enters the game).
void new_game(uint32_t seed);

// A recording of its own: the type holds megabytes of fixed arrays.
std::unique_ptr<recording> new_recording();

bytes encode(const recording& r);

// What `starshards-replay verify` says of a file, less its name, played headless:
// "score S, level L, F frames: verified", "out of sync at frame N" or "not a replay: WHY".
std::string verdict(const bytes& file);

// A little-endian field of a file.
uint32_t get_u32(const bytes& file, size_t at);
void put_u32(bytes& file, size_t at, uint32_t value);
void put_u64(bytes& file, size_t at, uint64_t value);

// Where the fields of a file lie, found by walking it as its format says (not by the
// reader under test): the header, each part's start, input, checks and end, the end.
constexpr size_t HEADER_BYTES = 40;
constexpr size_t PART_START_BYTES = 1988;
constexpr size_t AT_FORMAT = 8;
constexpr size_t AT_GENERATOR = 10;
constexpr size_t AT_RULES = 12;
constexpr size_t AT_VERSION = 20;
constexpr size_t AT_PARTS = 36;
// Within a part's start.
constexpr size_t AT_PART_FRAMES = 0;
constexpr size_t AT_RNG_NEXT = 12 + 4 * 34;
constexpr size_t AT_WORLD = AT_RNG_NEXT + 4;
constexpr size_t AT_TEXT_ZOOM = AT_WORLD + 1808;
constexpr size_t END_BYTES = 24;

struct part_layout {
    size_t start;         // its frames, then the rest of its start
    size_t input_length;  // the length of its input
    size_t input;         // its input entries, two bytes each
    size_t checks_count;
    size_t checks;        // eight bytes each: hash, score
    size_t end;           // its two hashes
    size_t next;          // the byte after it
};
struct file_layout {
    std::vector<part_layout> parts;
    size_t end;  // frames, score, level, over, hash
};
file_layout layout_of(const bytes& file);

// The file of the recording with its parts as they are in `parts`: each part's bytes,
// from its start to its next (a part of one file may go into another).
bytes with_parts(const bytes& file, const std::vector<bytes>& parts);
bytes part_bytes(const bytes& file, int part);
// A part with its input entries replaced: the length is set to match.
bytes part_with_input(const bytes& part, const bytes& input);

// Headless, as verify plays: no frame, no sound, and no recording under way.
class RecordTest : public ::testing::Test {
protected:
    void SetUp() override;
};
