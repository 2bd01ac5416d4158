// Draws a saved world with the game's own frame drawing into a surface like the window's,
// and compares it pixel for pixel with a screenshot of the running program.
//
//   e2e_still_world STATE DEPTH OUT.ppm [SHOT.ppm [565]]
//
// Run from the repository root (the background comes from data/). DEPTH is the depth
// of the program's window surface. With SHOT, every pixel is compared at the precision
// of that surface; prints "pixels_differ N" and "pixels_drawn M" (pixels that are not
// plain background) and exits 1 when any pixel differs. With 565, the screenshot is of
// an RGB565 display that got the surface's colours through conversions that round
// their own way (SDL 2's, under SDL 1.2 on SDL 2): each component may then lie one
// of the display's steps away.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <SDL.h>

#include "game/draw.h"
#include "game/loop.h"
#include "game/world.h"
#include "shell/data_paths.h"
#include "shell/state.h"

namespace {


struct picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
};

Uint32 raw_pixel(const SDL_Surface* s, int x, int y)
{
    const auto* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
    switch (s->format->BytesPerPixel) {
    case 1: return *p;
    case 2: return *reinterpret_cast<const Uint16*>(p);
    case 3: return Uint32(p[0]) | Uint32(p[1]) << 8 | Uint32(p[2]) << 16;
    default: return *reinterpret_cast<const Uint32*>(p);
    }
}

picture surface_picture(SDL_Surface* s)
{
    picture pic{s->w, s->h, std::vector<unsigned char>(std::size_t(s->w) * std::size_t(s->h) * 3)};
    SDL_LockSurface(s);
    std::size_t at = 0;
    for (int y = 0; y < s->h; ++y) {
        for (int x = 0; x < s->w; ++x) {
            SDL_GetRGB(raw_pixel(s, x, y), s->format, &pic.rgb[at], &pic.rgb[at + 1], &pic.rgb[at + 2]);
            at += 3;
        }
    }
    SDL_UnlockSurface(s);
    return pic;
}

bool write_ppm(const char* path, const picture& pic)
{
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) {
        std::perror(path);
        return false;
    }
    std::fprintf(f, "P6\n%d %d\n255\n", pic.w, pic.h);
    const bool ok = std::fwrite(pic.rgb.data(), 1, pic.rgb.size(), f) == pic.rgb.size();
    return std::fclose(f) == 0 && ok;
}

// One number of a PPM header, skipping blanks and comments.
bool read_header_number(std::FILE* f, int& value)
{
    int c = std::fgetc(f);
    while (c == '#' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        if (c == '#') {
            while (c != '\n' && c != EOF) {
                c = std::fgetc(f);
            }
        }
        c = std::fgetc(f);
    }
    if (c < '0' || c > '9') {
        return false;
    }
    value = 0;
    while (c >= '0' && c <= '9') {
        value = value * 10 + (c - '0');
        c = std::fgetc(f);
    }
    return true;  // the one blank after the last number is consumed here
}

bool read_ppm(const char* path, picture& pic)
{
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        std::perror(path);
        return false;
    }
    int maxval = 0;
    const bool header_ok = std::fgetc(f) == 'P' && std::fgetc(f) == '6' &&
                           read_header_number(f, pic.w) && read_header_number(f, pic.h) &&
                           read_header_number(f, maxval) && maxval == 255;
    if (header_ok) {
        pic.rgb.resize(std::size_t(pic.w) * std::size_t(pic.h) * 3);
    }
    const bool ok = header_ok && std::fread(pic.rgb.data(), 1, pic.rgb.size(), f) == pic.rgb.size();
    std::fclose(f);
    if (!ok) {
        std::fprintf(stderr, "%s: not an 8-bit binary PPM\n", path);
    }
    return ok;
}

// Pixels that differ once both sides are cut down to the bits the surface keeps.
long count_differences(const picture& a, const picture& b, const SDL_PixelFormat* fmt)
{
    const int loss[3] = {fmt->Rloss, fmt->Gloss, fmt->Bloss};
    long differ = 0;
    for (std::size_t i = 0; i < a.rgb.size(); i += 3) {
        for (std::size_t c = 0; c < 3; ++c) {
            if ((a.rgb[i + c] >> loss[c]) != (b.rgb[i + c] >> loss[c])) {
                ++differ;
                break;
            }
        }
    }
    return differ;
}

// Pixels with a component more than one RGB565 step away, both sides cut down to
// the display's bits.
long count_far_from_565(const picture& a, const picture& b)
{
    const int loss[3] = {3, 2, 3};
    long differ = 0;
    for (std::size_t i = 0; i < a.rgb.size(); i += 3) {
        for (std::size_t c = 0; c < 3; ++c) {
            if (std::abs((a.rgb[i + c] >> loss[c]) - (b.rgb[i + c] >> loss[c])) > 1) {
                ++differ;
                break;
            }
        }
    }
    return differ;
}

long count_drawn(SDL_Surface* frame, SDL_Surface* background)
{
    long drawn = 0;
    SDL_LockSurface(frame);
    SDL_LockSurface(background);
    for (int y = 0; y < frame->h; ++y) {
        for (int x = 0; x < frame->w; ++x) {
            drawn += raw_pixel(frame, x, y) != raw_pixel(background, x, y);
        }
    }
    SDL_UnlockSurface(background);
    SDL_UnlockSurface(frame);
    return drawn;
}

} // namespace

int main(int argc, char** argv)
{
    const bool on_565 = argc == 6 && std::strcmp(argv[5], "565") == 0;
    if ((argc < 4 || argc > 5) && !on_565) {
        std::fprintf(stderr, "usage: %s STATE DEPTH OUT.ppm [SHOT.ppm [565]]\n", argv[0]);
        return 2;
    }
    const int depth = std::atoi(argv[2]);

    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    screen = SDL_SetVideoMode(SCREEN_W, SCREEN_H, depth, SDL_SWSURFACE);
    if (screen == nullptr || screen->format->BitsPerPixel != depth) {
        std::fprintf(stderr, "no %d-bit surface: %s\n", depth, SDL_GetError());
        return 1;
    }
    SDL_Surface* loaded = SDL_LoadBMP(BACKGROUND_PATH);
    bkgd = loaded != nullptr ? SDL_DisplayFormat(loaded) : nullptr;
    if (bkgd == nullptr) {
        std::fprintf(stderr, "%s: %s\n", BACKGROUND_PATH, SDL_GetError());
        return 1;
    }
    SDL_FreeSurface(loaded);

    load_state(argv[1]);
    const game_loop loop{};  // no key held, so no flame
    draw_game_background();
    draw_game_picture(loop);

    const picture drawn = surface_picture(screen);
    if (!write_ppm(argv[3], drawn)) {
        return 1;
    }
    int status = 0;
    if (argc >= 5) {
        picture shot;
        if (!read_ppm(argv[4], shot)) {
            return 1;
        }
        if (shot.w != drawn.w || shot.h != drawn.h) {
            std::fprintf(stderr, "the screenshot is %dx%d, not %dx%d\n", shot.w, shot.h, drawn.w, drawn.h);
            return 1;
        }
        const long differ =
            on_565 ? count_far_from_565(drawn, shot) : count_differences(drawn, shot, screen->format);
        std::printf("pixels_differ %ld\n", differ);
        status = differ == 0 ? 0 : 1;
    }
    std::printf("pixels_drawn %ld\n", count_drawn(screen, bkgd));
    SDL_Quit();
    return status;
}
