// Draws a saved world with the game's own frame drawing into a surface like the window's,
// and compares it pixel for pixel with a screenshot of the running program.
//
//   e2e_still_world STATE DEPTH OUT.ppm [SHOT.ppm [565] [--view K X Y] [--beams W H]]
//
// Run from the repository root (the background comes from data/). DEPTH is the depth
// of the program's window surface. With SHOT, every pixel is compared at the precision
// of that surface; prints "pixels_differ N" and "pixels_drawn M" (pixels that are not
// plain background) and exits 1 when any pixel differs. With --beams, OUT is the frame
// in the beam look at W x H, and SHOT must be that picture exactly. With --view, the shot shows the
// frame scaled: each of its pixels a K x K block from (X, Y), black around it; each
// pixel of each block is compared, and "border_lit N" counts the pixels around the frame
// that are not black. With 565, the screenshot is of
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
#include "gfx/segments.h"
#include "save/state.h"
#include "view/beam.h"

#include "frames.h"

namespace {

// The frame's recorded beams at w x h over the background, as the beam look shows them.
picture beam_picture(int w, int h)
{
    std::vector<uint32_t> background(std::size_t(SCREEN_W) * SCREEN_H);
    SDL_LockSurface(bkgd);
    for (int y = 0; y < SCREEN_H; ++y) {
        for (int x = 0; x < SCREEN_W; ++x) {
            Uint8 r = 0, g = 0, b = 0;
            SDL_GetRGB(raw_pixel(bkgd, x, y), bkgd->format, &r, &g, &b);
            background[std::size_t(y) * SCREEN_W + std::size_t(x)] = Uint32(r) << 16 | Uint32(g) << 8 | b;
        }
    }
    SDL_UnlockSurface(bkgd);
    beam_setup(w, h, background.data(), pixel_order::xrgb);
    std::vector<uint32_t> out(std::size_t(w) * std::size_t(h));
    draw_beams(frame_segments, out.data(), w);
    picture pic{w, h, std::vector<unsigned char>(out.size() * 3)};
    for (std::size_t i = 0; i < out.size(); ++i) {
        pic.rgb[i * 3] = static_cast<unsigned char>(out[i] >> 16);
        pic.rgb[i * 3 + 1] = static_cast<unsigned char>(out[i] >> 8);
        pic.rgb[i * 3 + 2] = static_cast<unsigned char>(out[i]);
    }
    return pic;
}

} // namespace

int main(int argc, char** argv)
{
    // STATE DEPTH OUT [SHOT], then the options 565, --view K X Y and --beams W H.
    bool on_565 = false;
    bool with_view = false;
    frame_view view;
    int beams_w = 0;
    int beams_h = 0;
    int positional = 0;
    bool usage_ok = argc >= 4;
    for (int i = 1; i < argc && usage_ok; ++i) {
        if (positional >= 4 && std::strcmp(argv[i], "565") == 0) {
            on_565 = true;
        } else if (positional >= 4 && std::strcmp(argv[i], "--view") == 0 && i + 3 < argc) {
            with_view = true;
            view = {std::atoi(argv[i + 1]), std::atoi(argv[i + 2]), std::atoi(argv[i + 3])};
            usage_ok = view.k >= 1;
            i += 3;
        } else if (positional >= 3 && std::strcmp(argv[i], "--beams") == 0 && i + 2 < argc) {
            beams_w = std::atoi(argv[i + 1]);
            beams_h = std::atoi(argv[i + 2]);
            usage_ok = beams_w >= 4 && beams_h >= 3 && !with_view;
            i += 2;
        } else {
            ++positional;
            usage_ok = positional <= 4;
        }
    }
    if (!usage_ok) {
        std::fprintf(stderr, "usage: %s STATE DEPTH OUT.ppm [SHOT.ppm [565] [--view K X Y] [--beams W H]]\n", argv[0]);
        return 2;
    }
    const int depth = std::atoi(argv[2]);

    if (!open_game_surface(depth)) {
        return 1;
    }

    load_state(argv[1]);
    const game_screen loop{};  // no key held, so no flame
    clear_segments();
    draw_game_background();
    draw_game_picture(loop);

    const picture drawn = beams_w > 0 ? beam_picture(beams_w, beams_h) : surface_picture(screen);
    if (!write_ppm(argv[3], drawn)) {
        return 1;
    }
    int status = 0;
    if (positional == 4) {
        picture shot;
        if (!read_ppm(argv[4], shot)) {
            return 1;
        }
        const bool fits = with_view ? view_fits(drawn, shot, view) : shot.w == drawn.w && shot.h == drawn.h;
        if (!fits) {
            std::fprintf(stderr, "the screenshot is %dx%d, which does not hold the frame at %d from %d,%d\n",
                         shot.w, shot.h, view.k, view.x, view.y);
            return 1;
        }
        const match how = beams_w > 0 ? match::exact : on_565 ? match::near_565 : match::in_format;
        const comparison c = compare_shot(drawn, shot, view, how, screen->format);
        std::printf("pixels_differ %ld\n", c.differ);
        if (with_view) {
            std::printf("border_lit %ld\n", c.border_lit);
        }
        status = c.differ == 0 && c.border_lit == 0 ? 0 : 1;
    }
    std::printf("pixels_drawn %ld\n", count_drawn(screen, bkgd));
    SDL_Quit();
    return status;
}
