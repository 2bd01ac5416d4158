// A long seeded soak: random keys, clicks and quit requests through the real title screen and
// game, run after run as the program alternates them, with the world checked after every frame
// and saved, restored and compared at random points and at the end of every run.
//
// STARSHARDS_SOAK_SEED replays a run (every failure names its seed); STARSHARDS_SOAK_FRAMES sets
// its length. The frames are driven one by one with no pacing, so wall time plays no part.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>

#include <SDL.h>

#include "game/random.h"
#include "game/loop.h"
#include "game/rules.h"
#include "game/world.h"
#include "sound/sound.h"
#include "sdl_events.h"
#include "shell/setup.h"
#include "save/state.h"
#include "test_files.h"
#include "title/title.h"

namespace {

// The first broken rule found, kept as text; checks after it are not described.
struct fault {
    char text[256] = "";
    bool found = false;

    [[gnu::format(printf, 3, 4)]] void check(bool ok, const char* format, ...)
    {
        if (ok || found) {
            return;
        }
        found = true;
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
    }
};

bool in_range(int v, int lo, int hi)
{
    return lo <= v && v <= hi;
}

bool on_screen(int x, int y)
{
    return in_range(x, 0, SCREEN_W - 1) && in_range(y, 0, SCREEN_H - 1);
}

// The ranges the world keeps at the end of every game frame.
void check_world(fault& f)
{
    f.check(in_range(world.ship.x, 0, SHIP_UNITS_W - 1) && in_range(world.ship.y, 0, SHIP_UNITS_H - 1),
            "ship at (%d, %d)", world.ship.x, world.ship.y);
    f.check(in_range(world.ship.angle, 0, 359), "ship angle %d", world.ship.angle);
    f.check(in_range(world.player_alive, 0, 1), "player_alive %d", world.player_alive);
    f.check(!world.player_alive || world.player_die_timer == 0, "alive with player_die_timer %d",
            world.player_die_timer);
    f.check(in_range(world.player_die_timer, -1, 100), "player_die_timer %d", world.player_die_timer);
    f.check(world.lives >= 0, "lives %d", world.lives);
    f.check(world.level >= 1, "level %d", world.level);
    f.check(world.score >= 0 && world.high >= 0, "score %d, high %d", world.score, world.high);
    f.check(in_range(world.game_pending, 0, 1), "game_pending %d", world.game_pending);
    f.check(in_range(text_zoom, 0, ZOOM_START), "text_zoom %d", text_zoom);
    f.check(std::memchr(zoom_str, '\0', ZOOM_STR_SIZE) != nullptr, "zoom_str unterminated");
    f.check(in_range(volume, 0, 100), "volume %d", volume);

    for (int i = 0; i < MAX_BULLETS; ++i) {
        const bullet_rec& b = world.bullets[i];
        f.check(in_range(b.timer, -1, BULLET_LIFE), "bullet %d timer %d", i, b.timer);
        f.check(on_screen(b.x, b.y), "bullet %d at (%d, %d)", i, b.x, b.y);
    }
    for (int i = 0; i < MAX_ASTEROIDS; ++i) {
        const asteroid_rec& a = world.asteroids[i];
        f.check(in_range(a.alive, 0, 1), "rock %d alive %d", i, a.alive);
        if (!a.alive) {
            f.check(in_range(a.size, 0, 4), "free rock %d size %d", i, a.size);
            continue;
        }
        f.check(in_range(a.size, 1, 4), "rock %d size %d", i, a.size);
        f.check(on_screen(a.x, a.y), "rock %d at (%d, %d)", i, a.x, a.y);
        f.check(a.xm != 0, "rock %d with xm 0", i);
        f.check(in_range(a.angle, 0, 359), "rock %d angle %d", i, a.angle);
        f.check(in_range(a.angle_m, -3, 2), "rock %d spin %d", i, a.angle_m);
        for (int k = 0; k < SHAPE_POINTS; ++k) {
            const shape_point& p = a.shape[k];
            f.check(in_range(p.indent, 0, 2), "rock %d vertex %d indent %d", i, k, p.indent);
            f.check(in_range(p.angle, 60 * k, 60 * k + 39), "rock %d vertex %d angle %d", i, k,
                    p.angle);
        }
    }
    for (int i = 0; i < MAX_BITS; ++i) {
        const bit_rec& b = world.bits[i];
        f.check(in_range(b.timer, 0, BIT_LIFE), "debris %d timer %d", i, b.timer);
        f.check(b.timer == 0 || on_screen(b.x, b.y), "debris %d at (%d, %d)", i, b.x, b.y);
    }
}

void check_loop(fault& f, const game_screen& loop, int frames)
{
    f.check(loop.frame_count == frames, "frame_count %d after %d frames", loop.frame_count,
            frames);
    f.check(in_range(loop.live_asteroids, 0, MAX_ASTEROIDS), "live_asteroids %d",
            loop.live_asteroids);
    f.check(in_range(loop.quit, 0, 1) && in_range(loop.done, 0, 1), "quit %d, done %d",
            loop.quit, loop.done);
}

void check_title(fault& f, const title_screen& t, int frames)
{
    f.check(t.title_frame == frames, "title_frame %d after %d frames", t.title_frame, frames);
    f.check(in_range(t.letters_home, 0, TITLE_LETTERS), "letters_home %d", t.letters_home);
    for (int i = 0; i < TITLE_LETTERS; ++i) {
        const title_letter& l = t.letters[i];
        f.check(in_range(l.xm, -TITLE_MAX_SPEED, TITLE_MAX_SPEED)
                    && in_range(l.ym, -TITLE_MAX_SPEED, TITLE_MAX_SPEED),
                "letter %d speed (%d, %d)", i, l.xm, l.ym);
    }
    f.check(on_screen(t.rock_x, t.rock_y), "title rock at (%d, %d)", t.rock_x, t.rock_y);
    f.check(in_range(t.rock_angle, 0, 359), "title rock angle %d", t.rock_angle);
    f.check(in_range(t.rock_divisor, 1, 40), "title rock divisor %d", t.rock_divisor);
    f.check(in_range(t.result, 0, 1) && in_range(t.done, 0, 1), "result %d, done %d", t.result,
            t.done);
    f.check(in_range(world.game_pending, 0, 1), "game_pending %d on the title screen",
            world.game_pending);
}

// The restored world against the saved one, word by word in the record's order: the
// fields before the score, one byte each in the file, come back as their low 8 bits.
void compare_restored(fault& f, const world_rec& saved)
{
    using words = std::array<int32_t, WORLD_WORDS>;
    const words want = std::bit_cast<words>(saved);
    const words got = std::bit_cast<words>(world);
    constexpr int byte_fields = offsetof(world_rec, score) / sizeof(int32_t);
    for (int i = 0; i < WORLD_WORDS; ++i) {
        const int32_t expected = i < byte_fields ? want[i] & 0xff : want[i];
        f.check(got[i] == expected, "word %d of the world, saved as %d, came back as %d", i,
                want[i], got[i]);
    }
}

// Saves, starts afresh, restores and compares. The zooming message is not saved: a restore
// at a random point of play hands it back, so that the game goes on as if never interrupted.
void save_and_restore(fault& f, const std::string& path, bool keep_message)
{
    const world_rec saved = world;
    const int zoom = text_zoom;
    char message[ZOOM_STR_SIZE];
    std::memcpy(message, zoom_str, sizeof message);

    save_state(path.c_str());
    f.check(std::filesystem::file_size(path) == 1827, "the state file has %ju bytes",
            static_cast<uintmax_t>(std::filesystem::file_size(path)));
    reset_world();
    load_state(path.c_str());
    compare_restored(f, saved);
    f.check(text_zoom == 0 && zoom_str[0] == '\0', "the zooming message came back from the file");
    if (keep_message) {
        text_zoom = zoom;
        std::memcpy(zoom_str, message, sizeof message);
    }
}

// The input side: its own generator, seeded from the soak's seed like the game's rand().
struct input {
    std::mt19937 rng;

    bool one_in(unsigned n) { return rng() % n == 0; }
    int below(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
    Uint8 press_or_release() { return one_in(2) ? SDL_KEYDOWN : SDL_KEYUP; }
};

// A click of any of the five buttons (every one counts) somewhere in the w x h box at (x, y);
// the draws are made in a fixed order, so that every compiler replays a seed alike.
void push_click(input& in, int x, int w, int y, int h)
{
    const int cx = x + in.below(w);
    const int cy = y + in.below(h);
    const auto button = static_cast<Uint8>(1 + in.below(5));
    push_button(cx, cy, button, SDL_MOUSEBUTTONDOWN);
}

// Keys that either screen reads, one it ignores, and the volume keys.
constexpr SDLKey KEYS[] = {
    SDLK_LEFT, SDLK_RIGHT, SDLK_UP, SDLK_SPACE, SDLK_RETURN,
    SDLK_LSHIFT, SDLK_RSHIFT, SDLK_DOWN, SDLK_a,
};
constexpr int KEY_COUNT = sizeof KEYS / sizeof KEYS[0];

// Keys pressed and released at random, so that some are held for long stretches;
// Escape now and then, a quit request rarely.
void game_input(input& in)
{
    if (in.one_in(12)) {
        const Uint8 type = in.press_or_release();
        push_key(type, KEYS[in.below(KEY_COUNT)]);
    }
    if (in.one_in(25)) {
        push_key(SDL_KEYDOWN, SDLK_SPACE);
    }
    if (in.one_in(200)) {
        push_click(in, 0, SCREEN_W, 0, SCREEN_H);
    }
    if (in.one_in(6000)) {
        push_key(SDL_KEYDOWN, SDLK_ESCAPE);
    }
    if (in.one_in(30000)) {
        push_quit();
    }
}

// Keys as a player who aims would press them: turn toward the nearest rock, fire when
// roughly on it, hold RETURN now and then; the random keys still come on top.
void aimed_input(input& in, bool& turning_left, bool& turning_right)
{
    int best = -1;
    long best_d = 0;
    const int sx = world.ship.x >> 4;
    const int sy = world.ship.y >> 4;
    for (int i = 0; i < MAX_ASTEROIDS; ++i) {
        const asteroid_rec& a = world.asteroids[i];
        if (!a.alive) {
            continue;
        }
        const long d = static_cast<long>(a.x - sx) * (a.x - sx) + static_cast<long>(a.y - sy) * (a.y - sy);
        if (best < 0 || d < best_d) {
            best = i;
            best_d = d;
        }
    }
    if (best < 0) {
        return;
    }
    const asteroid_rec& target = world.asteroids[best];
    const double want = std::atan2(sy - target.y, target.x - sx) * 180 / std::numbers::pi;
    const int diff = ((static_cast<int>(want) - world.ship.angle) % 360 + 540) % 360 - 180;
    const bool left = diff > 8;
    const bool right = diff < -8;
    if (left != turning_left) {
        push_key(left ? SDL_KEYDOWN : SDL_KEYUP, SDLK_LEFT);
        turning_left = left;
    }
    if (right != turning_right) {
        push_key(right ? SDL_KEYDOWN : SDL_KEYUP, SDLK_RIGHT);
        turning_right = right;
    }
    if (!left && !right && in.one_in(4)) {
        push_key(SDL_KEYDOWN, SDLK_SPACE);
    }
    if (in.one_in(400)) {
        push_key(in.press_or_release(), SDLK_RETURN);
    }
}

// Clicks on START and CONTINUE, on and just off their edges, and anywhere else.
void title_input(input& in)
{
    if (in.one_in(40)) {
        switch (in.below(3)) {
        case 0: push_click(in, 134, 53, 179, 18); break;
        case 1: push_click(in, 119, 83, 199, 18); break;
        default: push_click(in, 0, SCREEN_W, 0, SCREEN_H); break;
        }
    }
    if (in.one_in(60)) {
        const Uint8 type = in.press_or_release();
        push_key(type, KEYS[in.below(KEY_COUNT)]);
    }
    if (in.one_in(3000)) {
        push_key(SDL_KEYDOWN, SDLK_ESCAPE);
    }
    if (in.one_in(8000)) {
        push_quit();
    }
}

unsigned long env_number(const char* name, unsigned long fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtoul(text, nullptr, 0) : fallback;
}

// The real start-up on SDL's dummy drivers, with the real data files from the working directory.
void start_program()
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    char name[] = "starshards_soak";
    char* argv[] = {name, nullptr};
    setup(1, argv);
}

TEST(Soak, TitleAndGameKeepTheWorldInRangeAndRestoreItWhole)
{
    const unsigned long seed =
        env_number("STARSHARDS_SOAK_SEED", static_cast<unsigned long>(std::time(nullptr)));
    const long total = static_cast<long>(env_number("STARSHARDS_SOAK_FRAMES", 200000));
    std::printf("soak: seed %lu, %ld frames\n", seed, total);
    const std::string replay = "replay with STARSHARDS_SOAK_SEED=" + std::to_string(seed)
                               + " STARSHARDS_SOAK_FRAMES=" + std::to_string(total);

    start_program();
    ASSERT_NE(screen, nullptr);
    seed_random(static_cast<unsigned>(seed));
    input in{std::mt19937(static_cast<std::mt19937::result_type>(seed))};

    test_files::temp_dir home;
    const std::string path = (home.path / ".starshards-state").string();

    long frame = 0;
    long runs = 0;
    long games = 0;
    long restores = 0;
    long game_overs = 0;
    int best_level = 0;
    fault f;
    while (frame < total && !f.found) {
        // One run of the program: restore, then title and game in turn until one quits.
        ++runs;
        use_sound = in.one_in(3) ? 0 : 1;
        world.high = 0;
        world.score = 0;
        world.game_pending = 0;
        load_state(path.c_str());
        bool quit = false;
        while (!quit && frame < total && !f.found) {
            title_screen t;
            title_enter(t);
            for (int n = 1;; ++n) {
                title_input(in);
                title_play_frame(t, queued_input());
                ++frame;
                check_title(f, t, n);
                if (t.done || f.found) {
                    break;
                }
                title_end_frame(t);
            }
            quit = t.result != 0;
            if (quit || f.found) {
                break;
            }

            ++games;
            const bool fresh = world.game_pending == 0;
            game_screen loop;
            game_enter(loop);
            if (fresh && in.one_in(3)) {
                // As far into a long session as random play seldom gets: a crowded level
                // and a score just short of an extra life.
                world.level = 1 + in.below(12);
                const int multiple = 10000 * (1 + in.below(5));
                world.score = multiple - 1 - in.below(300);
                reset_level();
            }
            f.check(world.game_pending == 1, "game_pending %d in play", world.game_pending);
            const bool aimed = in.one_in(2);
            bool turning_left = false;
            bool turning_right = false;
            for (int n = 1; !loop.done && !f.found; ++n) {
                if (aimed) {
                    aimed_input(in, turning_left, turning_right);
                }
                game_input(in);
                game_frame(loop, queued_input());
                ++frame;
                check_world(f);
                check_loop(f, loop, n);
                best_level = std::max(best_level, world.level);
                if (!loop.done && in.one_in(2500)) {
                    ++restores;
                    save_and_restore(f, path, true);
                }
            }
            game_overs += world.game_pending == 0 ? 1 : 0;
            quit = game_exit(loop) != 0;
            f.check(world.high >= world.score, "high %d below score %d after the game", world.high,
                    world.score);
        }
        if (!f.found) {
            // The end of the run, and the next run's restore of what it saved.
            ++restores;
            save_and_restore(f, path, false);
        }
        ASSERT_FALSE(f.found) << "frame " << frame << " of run " << runs << ": " << f.text
                              << "\n" << replay;
    }
    std::printf("soak: %ld frames, %ld runs, %ld games, %ld games over, %ld restores, "
                "best level %d, high score %d\n",
                frame, runs, games, game_overs, restores, best_level, world.high);
    EXPECT_GE(frame, total) << replay;
    // The input must take the play everywhere: most runs into a game, games to their end,
    // fields cleared.
    EXPECT_GT(games, runs) << replay;
    EXPECT_GT(game_overs, 0) << replay;
    EXPECT_GT(best_level, 1) << replay;
    SDL_Quit();
}

} // namespace
