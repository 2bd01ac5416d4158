// The saved-state file: the high score, the last score and an unfinished game, carried between runs.
#include "save/state.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "game/rules.h"
#include "game/world.h"
#include "save/file_write.h"

const char* const STATE_HEADER = "Starshards State File\n";
const char* const STATE_VERSION = "2001.12.01e";

namespace {

// Two text lines, then the saved world field by field in its record's order: the
// fields before the score in one byte each, every other one a 32-bit little-endian
// word, every slot of the three arrays in use or not.
constexpr size_t HEADER_BYTES = 22;
constexpr size_t VERSION_BYTES = 12;
constexpr size_t FLAG_BYTES = SAVED_FLAG_FIELDS;
static_assert(FLAG_BYTES == offsetof(world_rec, score) / sizeof(int32_t));
constexpr size_t BODY_BYTES = SAVED_WORLD_BYTES;
constexpr size_t FILE_BYTES = HEADER_BYTES + VERSION_BYTES + BODY_BYTES;
static_assert(FILE_BYTES == 1827);

// A line is read as fgets reads it into 256 bytes: at most 255 characters.
constexpr int LINE_BUFFER = 256;

constexpr char VERSION_MESSAGE[] =
    "Starshards state file format has been updated.\nOld game state is unreadable.  Sorry!\n";
static_assert(sizeof(VERSION_MESSAGE) - 1 == 85);
constexpr char DAMAGED_MESSAGE[] = "Starshards saved game is damaged and will be replaced.\n";

// The game holds the ship's speed at SHIP_SPEED_LIMIT and the score at SCORE_LIMIT.
// What moves with the ship's speed is limited so that every world the game can reach
// from a world within the limits is within them too, and so loads again.
//
// A bullet flies at its own speed plus the ship's in pixels, or as fast as a file says.
constexpr int32_t BULLET_SPEED_LIMIT = 1 << 27;
static_assert(BULLET_SPEED_LIMIT >= (SHIP_SPEED_LIMIT >> 4) + BULLET_SPEED);
// A hit adds the bullet's speed, or the ship's in pixels, to the speed of the rock it splits.
constexpr int32_t HIT_SPEED_LIMIT = BULLET_SPEED_LIMIT;
static_assert(HIT_SPEED_LIMIT >= SHIP_SPEED_LIMIT >> 4);
// Level rocks start at 16 pixels a step at most. Each split adds a hit and takes one
// from the size, so a rock of size s may be 4 - s hits faster than the largest.
constexpr int32_t LARGEST_ROCK_SPEED_LIMIT = 1 << 27;
constexpr int32_t rock_speed_limit(int32_t size)
{
    return LARGEST_ROCK_SPEED_LIMIT + (4 - size) * HIT_SPEED_LIMIT;
}
// Debris flies at a third of a hit and its rock's speed together, give or take less
// than twice the rock's size.
constexpr int32_t BIT_SPEED_LIMIT = (HIT_SPEED_LIMIT + rock_speed_limit(1)) / 3 + 2 * 4;
// The largest sum the rules form from these, a hit on the fastest rock, fits an int.
static_assert(int64_t{HIT_SPEED_LIMIT} + rock_speed_limit(1) + SCREEN_W <= INT32_MAX);

using world_words = std::array<int32_t, WORLD_WORDS>;
static_assert(sizeof(world_words) == sizeof(world_rec));

} // namespace

// One-byte fields keep their low 8 bits; words go out least significant byte first.
void encode_world(const world_rec& w, uint8_t* p)
{
    // A copy rather than std::bit_cast, which Emscripten's C++ library lacks.
    world_words words;
    std::memcpy(words.data(), &w, sizeof(w));
    for (size_t i = 0; i < FLAG_BYTES; ++i) {
        *p++ = static_cast<uint8_t>(words[i]);
    }
    for (size_t i = FLAG_BYTES; i < words.size(); ++i) {
        const auto u = static_cast<uint32_t>(words[i]);
        for (int shift = 0; shift < 32; shift += 8) {
            *p++ = static_cast<uint8_t>(u >> shift);
        }
    }
}

namespace {

// One-byte fields come back as 0..255.
world_rec decode_world(const uint8_t* p)
{
    world_words words{};
    for (size_t i = 0; i < FLAG_BYTES; ++i) {
        words[i] = *p++;
    }
    for (size_t i = FLAG_BYTES; i < words.size(); ++i) {
        uint32_t u = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            u |= static_cast<uint32_t>(*p++) << shift;
        }
        words[i] = static_cast<int32_t>(u);
    }
    world_rec w;
    std::memcpy(&w, words.data(), sizeof(w));
    return w;
}

bool in_range(int32_t v, int32_t lo, int32_t hi)
{
    return v >= lo && v <= hi;
}

bool speed_ok(int32_t xm, int32_t ym, int32_t limit)
{
    return in_range(xm, -limit, limit) && in_range(ym, -limit, limit);
}

bool on_screen(int32_t x, int32_t y)
{
    return in_range(x, 0, SCREEN_W - 1) && in_range(y, 0, SCREEN_H - 1);
}

bool rock_ok(const asteroid_rec& a)
{
    // Size picks the sound and divides the debris spread; angles index the
    // cosine table once added together.
    if (!in_range(a.size, 1, 4) || !on_screen(a.x, a.y)
        || !speed_ok(a.xm, a.ym, rock_speed_limit(a.size)) || !in_range(a.angle, 0, 359)
        || !in_range(a.angle_m, -3, 2)) {
        return false;
    }
    for (const shape_point& p : a.shape) {
        if (!in_range(p.indent, 0, 2) || !in_range(p.angle, 0, 359)) {
            return false;
        }
    }
    return true;
}

} // namespace

// Whether every value the game will use lies where the game itself keeps it.
// Free rock and debris slots are overwritten whole before use, but the bullet
// step works out every rock slot's reach from its size, so a free slot's size
// must still be one the game leaves there: 0 if never used, else 1..4. Every
// bullet counts, since a new level moves each bullet once more.
bool plausible(const world_rec& w)
{
    if (!in_range(w.game_pending, 0, 1) || !in_range(w.player_alive, 0, 1)
        || w.score > SCORE_LIMIT) {
        return false;
    }
    const ship_rec& s = w.ship;
    if (!in_range(s.x, 0, SHIP_UNITS_W - 1) || !in_range(s.y, 0, SHIP_UNITS_H - 1)
        || !speed_ok(s.xm, s.ym, SHIP_SPEED_LIMIT) || !in_range(s.angle, 0, 359)) {
        return false;
    }
    for (const bullet_rec& b : w.bullets) {
        if (b.timer > BULLET_LIFE || !on_screen(b.x, b.y)
            || !speed_ok(b.xm, b.ym, BULLET_SPEED_LIMIT)) {
            return false;
        }
    }
    for (const asteroid_rec& a : w.asteroids) {
        if (a.alive != 0 ? !rock_ok(a) : !in_range(a.size, 0, 4)) {
            return false;
        }
    }
    for (const bit_rec& b : w.bits) {
        if (b.timer > 0
            && (b.timer > BIT_LIFE || !on_screen(b.x, b.y)
                || !speed_ok(b.xm, b.ym, BIT_SPEED_LIMIT))) {
            return false;
        }
    }
    return true;
}

namespace {

std::array<uint8_t, FILE_BYTES> encode_file()
{
    std::array<uint8_t, FILE_BYTES> bytes{};
    std::memcpy(bytes.data(), STATE_HEADER, HEADER_BYTES);
    std::memcpy(bytes.data() + HEADER_BYTES, STATE_VERSION, VERSION_BYTES - 1);
    bytes[HEADER_BYTES + VERSION_BYTES - 1] = '\n';
    encode_world(world, bytes.data() + HEADER_BYTES + VERSION_BYTES);
    return bytes;
}

} // namespace

void load_state(const char* path)
{
    // O_NONBLOCK: a FIFO with nobody writing to it reads as empty instead of
    // holding up the start; a plain file does not notice it.
    const int fd = open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return;
    }
    FILE* file = fdopen(fd, "r");
    if (file == nullptr) {
        close(fd);
        return;
    }

    // Any first line passes; the second loses its last character (normally
    // the line feed, but a carriage return before it stays and fails).
    char line[LINE_BUFFER];
    const bool has_first_line = std::fgets(line, sizeof(line), file) != nullptr;
    const bool has_second_line =
        has_first_line && std::fgets(line, sizeof(line), file) != nullptr;
    if (has_second_line) {
        const size_t n = std::strlen(line);
        if (n > 0) {
            line[n - 1] = '\0';
        }
    }
    if (!has_second_line || std::strcmp(line, STATE_VERSION) != 0) {
        std::fwrite(VERSION_MESSAGE, 1, sizeof(VERSION_MESSAGE) - 1, stderr);
        std::fclose(file);
        return;
    }

    // Bytes after the last field are not looked at.
    std::array<uint8_t, BODY_BYTES> body;
    const size_t got = std::fread(body.data(), 1, body.size(), file);
    std::fclose(file);

    // Read whole and checked before any of it reaches the world.
    const world_rec w = got == body.size() ? decode_world(body.data()) : world_rec{};
    if (got != body.size() || !plausible(w)) {
        std::fputs(DAMAGED_MESSAGE, stderr);
        return;
    }
    world = w;
}

void save_state(const char* path)
{
    const std::array<uint8_t, FILE_BYTES> bytes = encode_file();
    if (!keep_file(path, bytes.data(), bytes.size())) {
        std::perror(path);
    }
}

std::string state_file_path()
{
    const char* home = std::getenv("HOME");
    if (home == nullptr) {
        std::fputs("Warning: HOME is not set, so the game will not be saved.\n", stderr);
        return {};
    }
    return std::string(home) + "/.starshards-state";
}
