// The beam look of real frames, byte for byte against images kept beside this file, and
// where its beams stand against the pixel look of the same frames.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>

#include "game/random.h"
#include "beam_pictures.h"
#include "game/draw.h"
#include "game/loop.h"
#include "game/world.h"
#include "gfx/segments.h"
#include "gfx/screen.h"
#include "pixels.h"
#include "save/state.h"
#include "shell/data_paths.h"
#include "title/title.h"
#include "view/beam.h"

namespace {

// A frame as both looks take it: the segments it recorded and its 320 x 240 pixels, and
// the background under it, all as 0x00RRGGBB.
struct real_frame {
    segment_list segments;
    std::vector<uint32_t> pixels;
    std::vector<uint32_t> background;
};

std::vector<uint32_t> surface_rgb(SDL_Surface* s)
{
    std::vector<uint32_t> out;
    SDL_LockSurface(s);
    for (int y = 0; y < SCREEN_H; ++y) {
        for (int x = 0; x < SCREEN_W; ++x) {
            Uint8 r = 0, g = 0, b = 0;
            SDL_GetRGB(read_pixel(s, x, y), s->format, &r, &g, &b);
            out.push_back(uint32_t(r) << 16 | uint32_t(g) << 8 | b);
        }
    }
    SDL_UnlockSurface(s);
    return out;
}

// SDL's dummy display of 32 bits and the game's background picture, once per process.
bool open_display()
{
    static const bool open = [] {
        if (SDL_Init(SDL_INIT_VIDEO) < 0) {
            return false;
        }
        screen = SDL_SetVideoMode(SCREEN_W, SCREEN_H, 32, SDL_SWSURFACE);
        SDL_Surface* loaded = SDL_LoadBMP(BACKGROUND_PATH);
        bkgd = screen != nullptr && loaded != nullptr ? SDL_DisplayFormat(loaded) : nullptr;
        SDL_FreeSurface(loaded);
        return bkgd != nullptr;
    }();
    return open;
}

// The end-to-end cases' still world: rocks at rest without spin, the ship at rest.
const real_frame& still_world()
{
    static real_frame frame;
    if (frame.pixels.empty()) {
        // A file of this process's own: the cases of each size run side by side.
        const std::string state =
            testing::TempDir() + "look_still-" + std::to_string(getpid()) + ".state";
        const std::string command = std::string(STILL_STATE_WRITER) + " still " + state;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        reset_world();
        load_state(state.c_str());
        std::remove(state.c_str());
        EXPECT_EQ(world.score, 4560) << "the still world was not read from " << state;
        clear_segments();
        const game_screen loop{};
        draw_game_background();
        draw_game_picture(loop);
        frame.segments = frame_segments;
        frame.pixels = surface_rgb(screen);
        frame.background = surface_rgb(bkgd);
    }
    return frame;
}

// The title screen with its letters home and its rock at full size, as the title's own
// golden image has it.
const real_frame& title_home()
{
    static real_frame frame;
    if (frame.pixels.empty()) {
        reset_world();
        world.high = 24680;
        world.score = 13579;
        world.game_pending = 1;
        seed_random(2024);
        static title_screen t;
        title_enter(t);
        static const frame_input none{};
        for (int n = 1; n < 120; ++n) {
            title_play_frame(t, none);
            title_end_frame(t);
        }
        clear_segments();
        title_play_frame(t, none);
        EXPECT_EQ(t.letters_home, TITLE_LETTERS);
        frame.segments = frame_segments;
        frame.pixels = surface_rgb(screen);
        // The title is drawn over black.
        frame.background.assign(frame.pixels.size(), 0);
    }
    return frame;
}

struct golden_case {
    const char* file;
    const real_frame& (*frame)();
    int w, h;
};

class BeamGolden : public testing::TestWithParam<golden_case> {};

// Each image is the look itself, the same bytes on every machine: a change that means to
// change what the beams look like rewrites them (and is looked at).
TEST_P(BeamGolden, RealFramesShowTheKeptImage)
{
    ASSERT_TRUE(open_display()) << SDL_GetError();
    const golden_case& c = GetParam();
    const real_frame& f = c.frame();
    ASSERT_GT(f.segments.count, 50);
    EXPECT_EQ(f.segments.dropped, 0);
    const shown s = show(f.segments, c.w, c.h, f.background.data());
    const std::string path = std::string(GOLDEN_DIR) + "/" + c.file;
    if (writing_golden()) {
        ASSERT_TRUE(write_picture(path, s)) << path;
        std::printf("wrote %s\n", path.c_str());
        return;
    }
    const std::string differences = diff_picture_file(path, s);
    const std::string actual = std::string(ACTUAL_DIR) + "/actual-" + c.file;
    if (!differences.empty()) {
        write_picture(actual, s);
    }
    EXPECT_EQ(differences, "") << "this run's picture is " << actual;
}

constexpr golden_case GOLDEN[] = {
    // file                        frame         w     h
    {"beams-still-world-2x.ppm",   still_world,  640,  480},
    {"beams-still-world-4x.ppm",   still_world,  1280, 960},
    {"beams-title-3x.ppm",         title_home,   960,  720},
};
INSTANTIATE_TEST_SUITE_P(Frames, BeamGolden, testing::ValuesIn(GOLDEN),
                         [](const testing::TestParamInfo<golden_case>& info) {
                             const std::string file = info.param.file;
                             std::string name;
                             for (const char ch : file.substr(0, file.size() - 4)) {
                                 name += ch == '-' ? '_' : ch;
                             }
                             return name;
                         });

// Downsampled to 320 x 240, the light the beams add over the background stands where the
// pixel look draws: every pixel of a line's own colour, where that colour is light (its
// brightest component a quarter or more; the rocks' darkest edges are drawn darker than
// the background, which light added cannot be), has a beam on it or next to it; and
// nothing bright stands further than two pixels from a line or its shadow in the pixel
// look, whose short and shallow segments leave gaps of a pixel or two that a beam fills.
TEST_P(BeamGolden, BeamsStandWhereThePixelLookDraws)
{
    ASSERT_TRUE(open_display()) << SDL_GetError();
    const golden_case& c = GetParam();
    const real_frame& f = c.frame();
    pixel_look_lines lines;
    for (std::size_t i = 0; i < f.pixels.size(); ++i) {
        const bool stored = f.pixels[i] != f.background[i];
        lines.stored.push_back(stored);
        const uint32_t p = f.pixels[i];
        lines.lit.push_back(stored && std::max({p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF}) >= 64);
    }
    static segment_list empty;
    empty = {};
    empty.over_background = f.segments.over_background;
    const shown base = show(empty, c.w, c.h, f.background.data());
    const shown s = show(f.segments, c.w, c.h, f.background.data());
    const beam_places places = where_beams_stand(downsampled_added(s, base), lines, {40, 1}, {96, 2}, c.file);
    EXPECT_EQ(places.misses, 0);
    EXPECT_EQ(places.strays, 0);
    EXPECT_GT(places.lit, 500);
}

} // namespace
