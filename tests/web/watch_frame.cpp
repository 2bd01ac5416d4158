// The last frame of a recording as the native game draws it, for the browser cases to
// compare with the page that watched it:
//
//   web_watch_frame RECORDING OUT.ppm
//
// Run from the repository root (the background comes from data/). The recording is
// played through to its end with every frame drawn into a 32-bit 320 x 240 surface,
// as a watching plays it, and the frame that stands at its end is written as a PPM.
// Prints "frames N" and exits 1 where the recording does not play to its end.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include <SDL.h>

#include "game/loop.h"
#include "gfx/segments.h"
#include "gfx/screen.h"
#include "record/play.h"
#include "record/recording.h"
#include "shell/data_paths.h"
#include "sound/sound.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s RECORDING OUT.ppm\n", argv[0]);
        return 2;
    }
    std::FILE* in = std::fopen(argv[1], "rb");
    if (in == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<uint8_t> bytes(recording_file_limit() + 1);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
    std::fclose(in);
    const auto r = std::make_unique<recording>();
    if (const char* bad = decode_recording(bytes.data(), bytes.size(), *r)) {
        std::fprintf(stderr, "%s: not a replay: %s\n", argv[1], bad);
        return 1;
    }

    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    screen = SDL_SetVideoMode(SCREEN_W, SCREEN_H, 32, SDL_SWSURFACE);
    SDL_Surface* loaded = SDL_LoadBMP(BACKGROUND_PATH);
    bkgd = loaded != nullptr && screen != nullptr ? SDL_DisplayFormat(loaded) : nullptr;
    if (bkgd == nullptr) {
        std::fprintf(stderr, "no frame or background: %s\n", SDL_GetError());
        return 1;
    }
    SDL_FreeSurface(loaded);
    use_sound = 0;

    replay_player p;
    replay_begin(p, *r);
    frame_input input;
    while (p.status == REPLAY_PLAYING) {
        replay_input(p, input);
        clear_segments();
        game_frame(p.loop, input);
        replay_frame_done(p);
    }
    std::printf("frames %d\n", p.played);
    if (p.status != REPLAY_VERIFIED) {
        std::fprintf(stderr, "%s: does not play to its end (status %d)\n", argv[1], p.status);
        return 1;
    }

    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    std::fprintf(out, "P6\n%d %d\n255\n", SCREEN_W, SCREEN_H);
    SDL_LockSurface(screen);
    for (int y = 0; y < SCREEN_H; ++y) {
        for (int x = 0; x < SCREEN_W; ++x) {
            const auto* row = static_cast<const uint8_t*>(screen->pixels) + y * screen->pitch;
            const Uint32 pixel = reinterpret_cast<const Uint32*>(row)[x];
            Uint8 rgb[3];
            SDL_GetRGB(pixel, screen->format, &rgb[0], &rgb[1], &rgb[2]);
            std::fwrite(rgb, 1, 3, out);
        }
    }
    SDL_UnlockSurface(screen);
    SDL_Quit();
    return std::fclose(out) == 0 ? 0 : 1;
}
