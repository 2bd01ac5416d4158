// Test surfaces of every pixel size, pixel-exact comparisons and golden image files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <SDL.h>

#include "gfx/screen.h"

// Distinct from black and from each other on every test surface, the 8-bit one included.
constexpr rgb_color BACKGROUND = {0, 0, 255};
constexpr rgb_color INK = {255, 255, 0};

// A software surface of 1, 2, 3 or 4 bytes per pixel, 320 x 240 unless asked
// otherwise; the 8-bit one has a palette of 3 bits red, 3 bits green, 2 bits blue.
SDL_Surface* make_surface(int bytes_per_pixel, int w = SCREEN_W, int h = SCREEN_H);

uint32_t map_color(const SDL_Surface* s, rgb_color c);
// Fills the top-left w x h pixels, the whole surface unless asked otherwise.
void fill(SDL_Surface* s, rgb_color c, int w = -1, int h = -1);

// Reads a pixel value back, a 3-byte one in the order SDL reads it on this CPU.
uint32_t read_pixel(const SDL_Surface* s, int x, int y);

// Corners included.
struct rect {
    int x1, y1, x2, y2;
};

// The comparisons below look at the 320 x 240 screen area of a surface and
// require anything beyond it to have kept BACKGROUND.

// Compares the whole screen area with a picture of BACKGROUND, black in `black`
// and `ink` in `colored`; where both are listed, the colour wins.
// Returns "" when equal, otherwise the first mismatches.
std::string diff_picture(const SDL_Surface* s, rgb_color ink, const std::vector<rect>& colored,
                         const std::vector<rect>& black);

// A drawing call and the whole picture it must leave on a plain background.
struct picture_case {
    const char* name;
    std::function<void()> draw;
    std::vector<rect> colored;
    std::vector<rect> black;
};

// Runs every case on `s` (the global `screen`), from a plain background each time.
void check_pictures(SDL_Surface* s, const std::vector<picture_case>& cases);

// "" when every pixel holds the value `s`'s format gives the colour at the
// same place of a 320 x 240 image, row by row.
std::string diff_colors(const SDL_Surface* s, const std::vector<rgb_color>& image);

// "" when both surfaces hold the same pixel values everywhere.
std::string diff_surfaces(const SDL_Surface* got, const SDL_Surface* want);

// Golden images are binary PPM files of 320 x 240 pixels, 8 bits a component.
// Their colours row by row, or nothing when the file is missing or not such an image.
std::vector<rgb_color> read_ppm(const char* path);
// Writes the colours of the screen area of `s`; false when the file cannot be written.
bool write_ppm(const char* path, const SDL_Surface* s);
// STARSHARDS_WRITE_GOLDEN=1 makes the golden tests write their images afresh.
bool writing_golden();

// Draws into `drawn` through the global `screen`; `reference` is a second
// surface of the same format for drawing what a call should amount to. Both
// are larger than the screen, so that a store beyond column 319 or row 239
// shows instead of landing outside the surface.
constexpr int SURFACE_W = SCREEN_W + 8;
constexpr int SURFACE_H = SCREEN_H + 6;

class GfxTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override;
    void TearDown() override;

    // Both surfaces back to the plain background.
    void clear();

    template <typename Draw>
    void draw_reference(Draw draw)
    {
        screen = reference;
        draw();
        screen = drawn;
    }

    SDL_Surface* drawn = nullptr;
    SDL_Surface* reference = nullptr;
};

std::string pixel_size_name(const ::testing::TestParamInfo<int>& info);

#define INSTANTIATE_FOR_ALL_PIXEL_SIZES(suite) \
    INSTANTIATE_TEST_SUITE_P(AllPixelSizes, suite, ::testing::Values(1, 2, 3, 4), pixel_size_name)
