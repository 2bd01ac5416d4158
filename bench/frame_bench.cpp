// Times the drawing of whole game and title frames on a 16-bit display, as on the handheld.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "game/draw.h"
#include "game/loop.h"
#include "game/rules.h"
#include "game/world.h"
#include "title/title.h"

namespace {

void open_display()
{
    if (screen != nullptr) {
        return;
    }
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_Init(SDL_INIT_VIDEO);
    screen = SDL_SetVideoMode(SCREEN_W, SCREEN_H, 16, SDL_SWSURFACE);
    bkgd = SDL_DisplayFormat(screen);
    SDL_FillRect(bkgd, nullptr, SDL_MapRGB(bkgd->format, 20, 10, 40));
}

// A busy field: every rock slot, three shots, all debris, the zoom message.
void fill_world()
{
    std::srand(1);
    level = 9;
    reset_level();
    for (int i = 0; i < MAX_ASTEROIDS; ++i) {
        add_asteroid(std::rand() % SCREEN_W, std::rand() % SCREEN_H, 3, 2, 4);
    }
    for (bullet_rec& b : bullets) {
        b = {20, std::rand() % SCREEN_W, std::rand() % SCREEN_H, 4, -3};
    }
    for (bit_rec& b : bits) {
        b = {10, std::rand() % SCREEN_W, std::rand() % SCREEN_H, 3, 2};
    }
    ship = {2560, 1920, 0, 0, 90};
    player_alive = 1;
    lives = 5;
    score = 123456;
}

void BM_game_picture(benchmark::State& state)
{
    open_display();
    fill_world();
    game_loop loop{};
    loop.up_held = 1;
    for (auto _ : state) {
        text_zoom = ZOOM_START;
        loop.frame_count += 1;
        draw_game_background();
        draw_game_picture(loop);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_game_picture);

void BM_title_frame(benchmark::State& state)
{
    open_display();
    title_screen t{};
    title_enter(t);
    for (auto _ : state) {
        title_frame(t);
        title_frame_end(t);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_title_frame);

} // namespace

BENCHMARK_MAIN();
