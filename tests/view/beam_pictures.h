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
shown show(const segment_list& frame, int w, int h, const uint32_t* background = nullptr,
           pixel_order order = pixel_order::xrgb);

// The frame's place brought down to 320 x 240: per frame pixel, the mean over the
// output pixels it covers of their brightest component.
std::vector<int> downsampled_brightest(const shown& s);

// The light the beams add, brought down to 320 x 240: per frame pixel, the mean over the
// output pixels it covers of the most that any component stands above the same pixel of
// `base`, the look of the same background with no beams.
std::vector<int> downsampled_added(const shown& s, const shown& base);

// The pixel look beside the beam look, per frame pixel: whether it stored a pixel of a
// line or its shadow there, and whether that pixel is a line's own colour.
struct pixel_look_lines {
    std::vector<bool> stored, lit;
};

// Where the beams stand, downsampled (by downsampled_brightest or downsampled_added):
// lit pixels of the pixel look with no beam of at least `beam.level` within `beam.reach`
// pixels (1: on it or next to it), and frame pixels of at least `stray.level` with no
// stored pixel within `stray.reach`; each failure is reported, with `label`, up to ten
// of them.
struct beam_places {
    int lit, misses, strays;
};
struct level_within {
    int level, reach;
};
beam_places where_beams_stand(const std::vector<int>& beam, const pixel_look_lines& lines, level_within near,
                              level_within stray, const std::string& label);

// Many segments of many colours and lengths over the background, and a background of
// gradients and a disc.
const segment_list& busy_frame();
const std::vector<uint32_t>& test_background();

// Binary PPM files of any size: written, and read back ("" when they are the same).
bool write_picture(const std::string& path, const shown& s);
std::string diff_picture_file(const std::string& path, const shown& s);
