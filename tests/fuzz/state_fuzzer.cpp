// Fuzz target of the state file: any bytes through the loader, then a few frames of the title
// screen and of the game on whatever it restored, headless on the dummy video driver.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include <SDL.h>

#include "game/random.h"
#include "game/loop.h"
#include "game/world.h"
#include "shell/run.h"
#include "save/state.h"
#include "title/title.h"

namespace {

// Enough game frames for the drag of frame 20 and several rock moves.
constexpr int GAME_FRAMES = 24;
constexpr int TITLE_FRAMES = 3;

// Keys pressed during the game frames, so that the restored ship turns,
// thrusts and fires.
struct key_press {
    int frame;
    Uint8 type;
    SDLKey key;
};
constexpr key_press KEYS[] = {
    { 1, SDL_KEYDOWN, SDLK_UP    },
    { 1, SDL_KEYDOWN, SDLK_SPACE },
    { 2, SDL_KEYDOWN, SDLK_LEFT  },
    { 6, SDL_KEYDOWN, SDLK_SPACE },
    { 9, SDL_KEYUP,   SDLK_LEFT  },
    { 9, SDL_KEYDOWN, SDLK_SPACE },
    {12, SDL_KEYUP,   SDLK_UP    },
    {13, SDL_KEYDOWN, SDLK_RETURN},
};

std::string state_dir;
std::string state_path;
SDL_Surface* display;
SDL_Surface* background;

void remove_state_dir()
{
    unlink(state_path.c_str());
    rmdir(state_dir.c_str());
}

void press_keys_of(int frame)
{
    for (const key_press& k : KEYS) {
        if (k.frame == frame) {
            SDL_Event event{};
            event.type = k.type;
            event.key.type = k.type;
            event.key.state = k.type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.key.keysym.sym = k.key;
            SDL_PushEvent(&event);
        }
    }
}

// The frame's events, taken as the shell takes them.
const frame_input& frame_events()
{
    static frame_input input;
    read_input(input);
    return input;
}

void drain_events()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // No parachute: a fault must reach the sanitizers, not SDL's handler.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) < 0) {
        std::abort();
    }
    display = SDL_SetVideoMode(SCREEN_W, SCREEN_H, 16, SDL_SWSURFACE);
    if (display == nullptr) {
        std::abort();
    }
    const SDL_PixelFormat* f = display->format;
    background = SDL_CreateRGBSurface(SDL_SWSURFACE, SCREEN_W, SCREEN_H, f->BitsPerPixel,
                                      f->Rmask, f->Gmask, f->Bmask, f->Amask);
    SDL_FillRect(background, nullptr, SDL_MapRGB(background->format, 16, 24, 64));

    char dir[] = "/tmp/starshards-fuzz-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        std::abort();
    }
    state_dir = dir;
    state_path = state_dir + "/.starshards-state";
    std::atexit(remove_state_dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(state_path.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
        std::abort();
    }

    // A run from its start: fresh globals, the display and background of
    // start-up, sound off, one fixed random sequence.
    reset_world();
    screen = display;
    bkgd = background;
    seed_random(1);
    load_state(state_path.c_str());
    drain_events();

    // A few frames of letters in flight, then, with every letter sent home at
    // once, a few with the scores drawn.
    title_screen t;
    title_enter(t);
    for (int i = 0; i < 2 * TITLE_FRAMES && !t.done; ++i) {
        if (i == TITLE_FRAMES) {
            for (int k = 0; k < TITLE_LETTERS; ++k) {
                t.letters[k] = {TITLE_HOME_X + TITLE_HOME_STEP * k, TITLE_HOME_Y, 0, 0};
            }
            t.letters_home = TITLE_LETTERS;
        }
        title_play_frame(t, frame_events());
        title_end_frame(t);
    }

    game_screen loop;
    game_enter(loop);
    for (int frame = 1; frame <= GAME_FRAMES && !loop.done; ++frame) {
        press_keys_of(frame);
        game_frame(loop, frame_events());
    }
    game_exit(loop);
    drain_events();
    return 0;
}
