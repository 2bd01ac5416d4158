// The frames the beam benchmark shows, as the game records them, and the real background.
#include "beam_frames.h"

#include <SDL.h>

#include <cstdlib>

#include "bench_world.h"

namespace {

// The list a frame leaves, drawn the way the frame benchmark draws it.
template <typename Draw>
segment_list recorded(Draw draw)
{
    open_display(32);
    draw();
    // Returned by value, so the lines outlive the next frame, whose step clears the shared list
    // before it draws.
    return frame_segments;
}

} // namespace

const std::vector<uint32_t>& bench_background()
{
    // Filled on the first call only; later calls return the same vector, so pointers into it stay
    // good.
    static std::vector<uint32_t> pixels;
    if (pixels.empty()) {
        SDL_Surface* loaded = SDL_LoadBMP(BENCH_BACKGROUND);
        if (loaded == nullptr) {
            std::abort();
        }
        // The blit converts whatever format the file has to these masks, so each pixel can be read
        // as one 32-bit word.
        SDL_Surface* rgb = SDL_CreateRGBSurface(SDL_SWSURFACE, SCREEN_W, SCREEN_H, 32, 0xFF0000, 0xFF00, 0xFF, 0);
        SDL_BlitSurface(loaded, nullptr, rgb, nullptr);
        pixels.resize(std::size_t(SCREEN_W) * SCREEN_H);
        for (int y = 0; y < SCREEN_H; ++y) {
            // The pitch counts bytes and may include padding, so the row is found before the cast
            // to words.
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(rgb->pixels) + y * rgb->pitch);
            for (int x = 0; x < SCREEN_W; ++x) {
                pixels[std::size_t(y * SCREEN_W + x)] = row[x] & 0xFFFFFF;
            }
        }
        SDL_FreeSurface(rgb);
        SDL_FreeSurface(loaded);
    }
    return pixels;
}

const segment_list& bench_worst_beams()
{
    static const segment_list frame = recorded([] {
        game_screen loop;
        set_worst_case(loop);
        worst_frame(loop);
    });
    return frame;
}

const segment_list& bench_title_beams()
{
    // Getting the letters home already runs many steps; the list holds just the last one's lines.
    static const segment_list frame = recorded([] {
        title_screen t;
        set_title_home(t);
        title_step(t);
    });
    return frame;
}
