// Helpers of the state-file tests: the file layout as the tests know it, the known world,
// world descriptions, temporary directories, captured standard error and child processes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "harness.h"
#include "test_files.h"

namespace state_test {

namespace fs = std::filesystem;

using test_files::list_dir;
using test_files::read_file;
using test_files::temp_dir;
using test_files::write_file;

// Offsets of the fields in a file with the standard first line.
constexpr size_t FILE_SIZE = 1827;
constexpr size_t OFF_GAME_PENDING = 34;
constexpr size_t OFF_LIVES = 35;
constexpr size_t OFF_LEVEL = 36;
constexpr size_t OFF_PLAYER_ALIVE = 37;
constexpr size_t OFF_DIE_TIMER = 38;
constexpr size_t OFF_SCORE = 39;
constexpr size_t OFF_HIGH = 43;
constexpr size_t OFF_SHIP = 47;  // x, y, xm, ym, angle
constexpr size_t OFF_BULLETS = 67;
constexpr size_t OFF_ROCKS = 127;
constexpr size_t OFF_BITS = 1327;

// Field numbers within a record, in file order.
enum ship_field : int { SHIP_X, SHIP_Y, SHIP_XM, SHIP_YM, SHIP_ANGLE };
enum slot_field : int { TIMER, SLOT_X, SLOT_Y, SLOT_XM, SLOT_YM };
enum rock_field : int { ALIVE, SIZE, ROCK_X, ROCK_Y, ROCK_XM, ROCK_YM, ROCK_ANGLE, SPIN };
// A rock's vertex k: its indent is field VERTEX + 2k, its angle VERTEX + 2k + 1.
constexpr int VERTEX = 8;

size_t ship_offset(int field);
size_t bullet_offset(int slot, int field);
size_t rock_offset(int slot, int field);
size_t bit_offset(int slot, int field);

// Stores a 32-bit little-endian value at the offset.
void put_word(std::string& bytes, size_t offset, int32_t value);

// The file's name in HOME.
extern const char* const STATE_NAME;

extern const char* const VERSION_MESSAGE;
extern const char* const DAMAGED_MESSAGE;

// The checked-in bytes of the known world, and the world itself set into the globals.
std::string known_world_bytes();
void set_known_world();

// The bytes of a fresh world: the two lines, then every field zero.
std::string zero_world_bytes();

// A world with every field unlike the known one, to see that a failed load changed nothing.
void set_sentinel_world();

// Every value that the file carries, one per line, for comparisons with readable differences.
std::string describe_world();

// Runs fn with standard error going to a file and returns what it wrote.
std::string capture_stderr(const std::function<void()>& fn);

// Runs fn in a forked child with standard error captured; the child ends after fn.
struct child_result {
    int exit_status = -1;  // -1 when the child did not exit normally
    std::string err;
};
child_result in_child(const std::function<void()>& fn);

// In a child run as root: the unprivileged user "nobody", as the launcher of the
// program becomes it.
using harness::drop_root;
using harness::NOBODY;
using harness::SKIP_STATUS;

} // namespace state_test
