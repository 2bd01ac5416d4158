// The frames the benchmarks and the instruction counts time: displays, worlds and one frame of each.
#include <SDL.h>

#include "bench_world.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "game/rules.h"
#include "game/world.h"
#include "sound/sound.h"
#include "gfx/segments.h"
#include "gfx/font.h"
#include "shell/run.h"

namespace {

// Everything a game frame reads or changes, taken after a set-up: the saved part of the
// world, the zooming message and the loop's own counters.
struct world_copy {
    world_rec world;
    int text_zoom;
    char zoom_str[ZOOM_STR_SIZE];
    game_screen loop;
};

world_copy saved;

void save_world(const game_screen& loop)
{
    saved.world = world;
    saved.text_zoom = text_zoom;
    std::memcpy(saved.zoom_str, zoom_str, sizeof saved.zoom_str);
    saved.loop = loop;
}

// A fresh world with nothing on the field: every slot empty, the ship alive at the centre.
void empty_world(game_screen& loop)
{
    reset_world();
    use_sound = 0;
    std::srand(1);
    world.level = 1;
    reset_level();
    for (asteroid_rec& a : world.asteroids) {
        a.alive = 0;
    }
    text_zoom = 0;
    world.ship = {SHIP_UNITS_W / 2, SHIP_UNITS_H / 2, 0, 0, 90};
    world.player_alive = 1;
    world.lives = 3;
    loop = {};
}

// Rocks in rows of five, 64 pixels apart across and 80 down: every outline whole
// on the screen, and the rows 80 pixels apart leave lanes that no bullet box reaches.
void spread_rocks(int rocks)
{
    for (int i = 0; i < rocks; ++i) {
        add_asteroid(32 + 64 * (i % 5), 40 + 80 * (i / 5), 4 * (i % 3) - 4, i % 5 - 2, 4);
    }
}

} // namespace

void open_display(int bpp)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        SDL_Init(SDL_INIT_VIDEO);
    }
    screen = SDL_SetVideoMode(SCREEN_W, SCREEN_H, bpp, SDL_SWSURFACE);
    if (bkgd != nullptr) {
        SDL_FreeSurface(bkgd);
    }
    SDL_Surface* loaded = SDL_LoadBMP(BENCH_BACKGROUND);
    bkgd = SDL_DisplayFormat(loaded);
    SDL_FreeSurface(loaded);
    if (screen == nullptr || bkgd == nullptr || screen->format->BitsPerPixel != bpp) {
        std::abort();
    }
}

void floor_frame()
{
    SDL_BlitSurface(bkgd, nullptr, screen, nullptr);
}

void set_worst_case(game_screen& loop)
{
    empty_world(loop);
    spread_rocks(MAX_ASTEROIDS);
    // Bullets in the lanes between the rows, flying along them.
    add_bullet(10, 80, 0, 0, 0);
    add_bullet(200, 80, 180, 0, 0);
    add_bullet(100, 160, 0, 0, 0);
    // Debris as a size-4 rock throws it: speeds of -4..7 on each axis.
    for (int i = 0; i < MAX_BITS; ++i) {
        add_bit(12 * i + 6, 20 + 8 * i, i % 12 - 4, 7 - i % 12);
    }
    // The 33rd life comes from the score, with its message.
    world.lives = 32;
    world.score = EXTRA_LIFE_STEP - 50;
    add_score(50);
    // Hit just now: the lost life's icon at full size, the ship not drawn.
    world.player_alive = 0;
    world.player_die_timer = DYING_FRAMES + 1;
    // Frame 4 moves the rocks and counts the message down to 40 before it is drawn.
    text_zoom = ZOOM_START + 1;
    loop.frame_count = 3;
    save_world(loop);
}

void game_step(game_screen& loop)
{
    static frame_input input;
    read_input(input);
    clear_segments();
    game_frame(loop, input);
    show_frame();
}

void title_step(title_screen& t)
{
    static frame_input input;
    read_input(input);
    clear_segments();
    title_play_frame(t, input);
    show_frame();
    title_end_frame(t);
}

void worst_frame(game_screen& loop)
{
    game_step(loop);
    constexpr int size = 100;
    draw_text("GAME OVER", (SCREEN_W - 9 * size) / 2, (SCREEN_H - size) / 2, size, {200, 120, 40});
}

std::vector<int> worst_frame_lines()
{
    // The lines in which the frame's picture differs from a plain background, over
    // two plain backgrounds of different colours: a pixel stored with the first
    // one's value still differs from the second.
    constexpr uintptr_t LINE = 64;
    SDL_Surface* const picture = bkgd;
    SDL_Surface* const plain = SDL_ConvertSurface(picture, picture->format, picture->flags);
    const int n = screen->format->BytesPerPixel;
    const auto* const pixels = static_cast<const uint8_t*>(screen->pixels);
    std::vector<int> offsets;
    for (const int grey : {0, 255}) {
        SDL_FillRect(plain, nullptr, SDL_MapRGB(plain->format, grey, grey, grey));
        bkgd = plain;
        game_screen loop;
        set_worst_case(loop);
        worst_frame(loop);
        const auto* const background = static_cast<const uint8_t*>(plain->pixels);
        for (int y = 0; y < SCREEN_H; ++y) {
            for (int x = 0; x < SCREEN_W; ++x) {
                const int offset = y * screen->pitch + x * n;
                if (std::memcmp(pixels + offset, background + y * plain->pitch + x * n, n) != 0) {
                    offsets.push_back(offset);
                }
            }
        }
    }
    bkgd = picture;
    SDL_FreeSurface(plain);
    // One offset per line, the lines in address order.
    const auto line_of = [&](int offset) { return (reinterpret_cast<uintptr_t>(pixels) + offset) / LINE; };
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end(),
                      [&](int a, int b) { return line_of(a) == line_of(b); }),
        offsets.end());
    return offsets;
}

void set_typical(game_screen& loop)
{
    empty_world(loop);
    world.level = 3;
    reset_level();
    text_zoom = 0;
    add_bullet(world.ship.x >> 4, world.ship.y >> 4, world.ship.angle, world.ship.xm, world.ship.ym);
    loop.up_held = 1;
    save_world(loop);
}

void set_rocks(game_screen& loop, int rocks)
{
    empty_world(loop);
    // In a lane between the rows, where no rock reaches it.
    world.ship.y = 80 * 16;
    spread_rocks(rocks);
    save_world(loop);
}

void restore_world(game_screen& loop)
{
    world = saved.world;
    text_zoom = saved.text_zoom;
    std::memcpy(zoom_str, saved.zoom_str, sizeof zoom_str);
    loop = saved.loop;
}

void set_title_home(title_screen& t)
{
    reset_world();
    std::srand(1);
    world.score = 4321;
    world.high = 98765;
    world.game_pending = 1;
    title_enter(t);
    while (t.letters_home < TITLE_LETTERS || t.rock_divisor > 1) {
        title_step(t);
    }
}
