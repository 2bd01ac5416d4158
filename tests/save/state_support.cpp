// Helpers of the state-file tests: layout, the known world, descriptions, children.
#include "state_support.h"

#include <cstdio>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "game/world.h"

namespace state_test {

// Prepares file bytes and worlds that the state tests set against each other. The offset functions
// turn a slot and a field number into a byte position, and put_word overwrites four bytes there.
// The world setters and describe_world share the global world, so a test has to fill it before it
// describes or saves it. capture_stderr and in_child swap descriptor 2 itself, which also catches
// text that bypasses the stderr stream.
const char* const STATE_NAME = ".starshards-state";

const char* const VERSION_MESSAGE =
    "Starshards state file format has been updated.\nOld game state is unreadable.  Sorry!\n";
const char* const DAMAGED_MESSAGE = "Starshards saved game is damaged and will be replaced.\n";

size_t ship_offset(int field)
{
    return OFF_SHIP + 4 * static_cast<size_t>(field);
}

// Five 32-bit fields make 20 bytes a slot: x of bullet 1 is at 67 + 20 + 4 = 91. Slot and field
// are not checked against their ranges.
size_t bullet_offset(int slot, int field)
{
    return OFF_BULLETS + 20 * static_cast<size_t>(slot) + 4 * static_cast<size_t>(field);
}

// Eight plain fields and six vertices of two fields make 20 words, 80 bytes. The angle of vertex 1
// in rock 0 is field 11, at 127 + 44 = 171.
size_t rock_offset(int slot, int field)
{
    return OFF_ROCKS + 80 * static_cast<size_t>(slot) + 4 * static_cast<size_t>(field);
}

size_t bit_offset(int slot, int field)
{
    return OFF_BITS + 20 * static_cast<size_t>(slot) + 4 * static_cast<size_t>(field);
}

void put_word(std::string& bytes, size_t offset, int32_t value)
{
    // Unsigned arithmetic makes the shifts well defined for negative values; -1 becomes four 0xff
    // bytes.
    const auto u = static_cast<uint32_t>(value);
    for (size_t i = 0; i < 4; ++i) {
        // Lowest byte first, so 300 is stored as 2c 01 00 00. at() throws when the offset lies
        // past the end, so the string never grows.
        bytes.at(offset + i) = static_cast<char>((u >> (8 * i)) & 0xff);
    }
}

std::string known_world_bytes()
{
    return read_file(fs::path(STATE_FIXTURES) / "known-world.state");
}

std::string zero_world_bytes()
{
    // The two lines take 22 + 12 = 34 bytes, which is OFF_GAME_PENDING; 1793 zero bytes follow.
    return "Starshards State File\n2001.12.01e\n" + std::string(FILE_SIZE - OFF_GAME_PENDING, '\0');
}

// The same formulas as fixtures/known_world.py, which packed the fixture.
void set_known_world()
{
    reset_world();
    world.game_pending = 1;
    world.lives = 2;
    world.level = 7;
    world.player_alive = 0;
    world.player_die_timer = 23;
    world.score = 123456;
    world.high = 654321;
    world.ship = {4097, 3001, -300, 70000, 344};
    const int timers[MAX_BULLETS] = {17, -1, 0};
    for (int i = 0; i < MAX_BULLETS; ++i) {
        world.bullets[i] = {timers[i], 100 + 101 * i, 200 - 77 * i, -6 + 5 * i, 3 - 4 * i};
    }
    for (int i = 0; i < MAX_ASTEROIDS; ++i) {
        asteroid_rec& a = world.asteroids[i];
        // Slots 2, 5, 8 and so on are free; damage and acceptance cases rely on rocks 2 and 5
        // being so.
        a.alive = i % 3 == 2 ? 0 : 1;
        a.size = 1 + i % 4;
        a.x = 20 * i + 3;
        a.y = 15 * i + 1;
        a.xm = (i - 7) * 1001;
        a.ym = 2 - i % 5;
        a.angle = 23 * i + 5;
        a.angle_m = i % 6 - 3;
        for (int k = 0; k < SHAPE_POINTS; ++k) {
            // The added part stays below 40, so angles rise from vertex to vertex and end below
            // 360. Rock 1, vertex 2 gets indent 0 and angle 120 + 13 = 133.
            a.shape[k] = {(i + k) % 3, 60 * k + (7 * i + 3 * k) % 40};
        }
    }
    for (int j = 0; j < MAX_BITS; ++j) {
        world.bits[j] = {16 - j, 12 * j + 5, 9 * j + 2, j % 7 - 3, 3 - j % 5};
    }
}

void set_sentinel_world()
{
    reset_world();
    world.game_pending = 0;
    world.lives = 91;
    world.level = 92;
    world.player_alive = 0;
    world.player_die_timer = 93;
    world.score = 94;
    world.high = 95;
    world.ship = {-96, -97, -98, -99, -100};
    int32_t v = -1000;
    for (bullet_rec& b : world.bullets) {
        b = {v, v - 1, v - 2, v - 3, v - 4};
        v -= 5;
    }
    for (asteroid_rec& a : world.asteroids) {
        a = {v, v - 1, v - 2, v - 3, v - 4, v - 5, v - 6, v - 7, {}};
        for (shape_point& p : a.shape) {
            p = {v - 8, v - 9};
            // Two per vertex here and eight after the loop keep the values of neighbouring records
            // from overlapping.
            v -= 2;
        }
        v -= 8;
    }
    for (bit_rec& b : world.bits) {
        b = {v, v - 1, v - 2, v - 3, v - 4};
        v -= 5;
    }
}

std::string describe_world()
{
    std::ostringstream s;
    const world_rec& w = world;
    s << "game_pending " << w.game_pending << "\nlives " << w.lives << "\nlevel " << w.level
      << "\nplayer_alive " << w.player_alive << "\nplayer_die_timer " << w.player_die_timer
      << "\nscore " << w.score << "\nhigh " << w.high << "\nship " << w.ship.x << ' ' << w.ship.y
      << ' ' << w.ship.xm << ' ' << w.ship.ym << ' ' << w.ship.angle << '\n';
    for (int i = 0; i < MAX_BULLETS; ++i) {
        const bullet_rec& b = world.bullets[i];
        s << "bullet " << i << ": " << b.timer << ' ' << b.x << ' ' << b.y << ' ' << b.xm << ' '
          << b.ym << '\n';
    }
    for (int i = 0; i < MAX_ASTEROIDS; ++i) {
        const asteroid_rec& a = world.asteroids[i];
        s << "rock " << i << ": " << a.alive << ' ' << a.size << ' ' << a.x << ' ' << a.y << ' '
          << a.xm << ' ' << a.ym << ' ' << a.angle << ' ' << a.angle_m << " |";
        for (const shape_point& p : a.shape) {
            s << ' ' << p.indent << '/' << p.angle;
        }
        s << '\n';
    }
    for (int j = 0; j < MAX_BITS; ++j) {
        const bit_rec& b = world.bits[j];
        s << "bit " << j << ": " << b.timer << ' ' << b.x << ' ' << b.y << ' ' << b.xm << ' '
          << b.ym << '\n';
    }
    return s.str();
}

std::string capture_stderr(const std::function<void()>& fn)
{
    std::fflush(stderr);
    FILE* sink = std::tmpfile();
    const int saved = dup(2);
    dup2(fileno(sink), 2);
    fn();
    // Buffered text must leave while descriptor 2 still leads to the sink.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    // Duplicated descriptors share one file position, which now stands at the end of the text.
    std::rewind(sink);
    std::string text;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), sink)) > 0) {
        text.append(buf, n);
    }
    std::fclose(sink);
    return text;
}

child_result in_child(const std::function<void()>& fn)
{
    // Text still buffered at the fork would exist in both processes and could be written twice.
    std::fflush(stdout);
    std::fflush(stderr);
    FILE* sink = std::tmpfile();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fileno(sink), 2);
        fn();
        std::fflush(stderr);
        // Ends the child without the exit handlers and stream flushing inherited from the test
        // program.
        _exit(0);
    }
    child_result result;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal skips this and keeps the exit status -1.
    if (WIFEXITED(status)) {
        result.exit_status = WEXITSTATUS(status);
    }
    std::rewind(sink);
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), sink)) > 0) {
        result.err.append(buf, n);
    }
    std::fclose(sink);
    return result;
}

} // namespace state_test
