// Beam pictures for the tests: shown at a size, read back, downsampled, kept as files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "view/beam.h"

// An output of w x h pixels as the beam look drew it.
struct shown {
    int w, h;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)]; }
};

// Sets the look up for w x h over `background` (black where null) and draws the frame
// into rows longer than the output, whose ends must stay as they were.
shown show(const beam_frame& frame, int w, int h, const uint32_t* background = nullptr,
           pixel_order order = pixel_order::xrgb);

// The frame's place brought down to 320 x 240: per frame pixel, the mean over the
// output pixels it covers of their brightest component.
std::vector<int> downsampled_brightest(const shown& s);

// Many segments of many colours and lengths over the background, and a background of
// gradients and a disc.
const beam_frame& busy_frame();
const std::vector<uint32_t>& test_background();

// Binary PPM files of any size: written, and read back ("" when they are the same).
bool write_picture(const std::string& path, const shown& s);
std::string diff_picture_file(const std::string& path, const shown& s);
