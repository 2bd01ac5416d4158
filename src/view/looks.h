// The looks in which a finished frame is shown on a display larger than it, one row each:
// the name a player asks for it by and the platform keeps it as, the least scale at which
// it shows, the pixels it draws in, its set-up for an output's size and its drawing. The
// parsing of a look's name, the kept choice, F10 and both platforms' showing read this
// table alone: a look more is a row more.
#pragma once

#include <cstdint>

#include "gfx/segments.h"
#include "view/beam.h"
#include "view/scale.h"

enum look_kind : int {
    LOOK_PIXELS = 0,  // the exact 320 x 240 pixels, each a square block: the default
    LOOK_BEAMS = 1,   // the frame's lines as glowing beams at the display's own resolution
};

// What a look draws from: the finished frame and the lines recorded while it was drawn.
struct look_input {
    pixel_plane frame;
    const segment_list* segments;
};

// What it draws into: the output, and where the frame lies on it.
struct look_output {
    pixel_plane pixels;
    frame_view view;
};

struct look_rec {
    const char* name;
    // Below this scale of the frame on the output the first row's look stands in.
    int least_scale;
    // Drawn over the whole output at its own resolution, in 32-bit pixels of the order
    // given at set-up; else the frame's own pixels, in its format, scaled into its place
    // (the border is the platform's).
    bool own_resolution;
    // Makes the look ready for an output of w x h: the background is 320 x 240 pixels of
    // 0x00RRGGBB, or null for black. Null where the look keeps nothing of its own.
    void (*set_up)(int w, int h, const uint32_t* background, pixel_order order);
    void (*draw)(const look_input& in, const look_output& out);
};

// Each look's drawing.
void draw_pixel_look(const look_input& in, const look_output& out);
void draw_beam_look(const look_input& in, const look_output& out);

inline constexpr look_rec LOOKS[] = {
    {"pixels", 1, false, nullptr, draw_pixel_look},
    {"beams", 2, true, beam_setup, draw_beam_look},
};
inline constexpr int LOOK_COUNT = static_cast<int>(sizeof(LOOKS) / sizeof(LOOKS[0]));
static_assert(LOOK_COUNT == LOOK_BEAMS + 1, "a row for each look_kind, in its order");
static_assert(LOOKS[LOOK_PIXELS].least_scale == 1 && !LOOKS[LOOK_PIXELS].own_resolution,
              "the first row stands in for every other look: it shows at any scale");

// The look shown at a scale of the frame on the output: the one asked for where the
// scale allows it, else the pixel look.
constexpr int look_at_scale(int kind, int k)
{
    return k >= LOOKS[kind].least_scale ? kind : LOOK_PIXELS;
}
