// Shared set-up of the game tests: SDL on its dummy drivers, test chunks, hand-made worlds.
#include "game/random.h"
#include "fixture.h"

#include <cstdlib>
#include <cstring>

#include <SDL_mixer.h>

#include "pixels.h"
#include "sound/sound.h"

namespace {

SDL_Surface* display;
SDL_Surface* background;

// Runs its steps in order and gives up at the first that fails. The driver variable has to be set
// before SDL_Init, which reads it to choose the video driver.
bool init_sdl()
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    display = SDL_SetVideoMode(SCREEN_W, SCREEN_H, 16, SDL_SWSURFACE);
    if (display == nullptr) {
        return false;
    }
    // Taking depth and masks from the display gives both surfaces the same pixel layout, which the
    // memcmp in same_pixels relies on.
    const SDL_PixelFormat* f = display->format;
    background = SDL_CreateRGBSurface(SDL_SWSURFACE, SCREEN_W, SCREEN_H, f->BitsPerPixel,
                                      f->Rmask, f->Gmask, f->Bmask, f->Amask);
    if (background == nullptr) {
        return false;
    }
    SDL_FillRect(background, nullptr, SDL_MapRGB(background->format, 40, 40, 40));
    return open_test_audio();
}

} // namespace

bool open_test_sdl()
{
    // A static local is initialised on the first call only, so later calls return the first
    // outcome, a failure included, without another try.
    static const bool open = init_sdl();
    return open;
}

SDL_Surface* test_display()
{
    return display;
}

SDL_Surface* test_background()
{
    return background;
}

void flush_events()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
}

void place_rock(int slot, int x, int y, int size)
{
    asteroid_rec& a = world.asteroids[slot];
    // Clearing the record first drops any motion, spin and angle an earlier rock left in the slot.
    a = {};
    a.alive = 1;
    a.size = size;
    a.x = x;
    a.y = y;
    for (int k = 0; k < SHAPE_POINTS; ++k) {
        a.shape[k] = {0, 60 * k};
    }
}

SDL_Color pixel_at(SDL_Surface* surface, int x, int y)
{
    SDL_Color c{};
    SDL_GetRGB(read_pixel(surface, x, y), surface->format, &c.r, &c.g, &c.b);
    return c;
}

// x1 and y1 are excluded. Each surface steps by its own pitch, while the pixel size comes from a
// alone.
bool same_pixels(SDL_Surface* a, SDL_Surface* b, int x0, int y0, int x1, int y1)
{
    const int bpp = a->format->BytesPerPixel;
    for (int y = y0; y < y1; ++y) {
        const Uint8* pa = static_cast<const Uint8*>(a->pixels) + y * a->pitch + x0 * bpp;
        const Uint8* pb = static_cast<const Uint8*>(b->pixels) + y * b->pitch + x0 * bpp;
        if (std::memcmp(pa, pb, static_cast<size_t>((x1 - x0) * bpp)) != 0) {
            return false;
        }
    }
    return true;
}

void GameTest::SetUp()
{
    ASSERT_TRUE(open_test_sdl()) << SDL_GetError();
    reset_world();
    screen = display;
    bkgd = background;
    use_sound = 0;
    use_test_sounds();
    Mix_HaltChannel(-1);
    flush_events();
    seed_random(1);

    world.ship = {SHIP_UNITS_W / 2, SHIP_UNITS_H / 2, 0, 0, 90};
    world.player_alive = 1;
    world.lives = 3;
    world.level = 1;
    // A pending game makes game_enter keep this world instead of starting a new one.
    world.game_pending = 1;
}

void GameTest::frames(int n)
{
    for (int i = 0; i < n; ++i) {
        game_frame(loop, queued_input());
    }
}
