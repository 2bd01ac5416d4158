// The beam look's loops over one row: a segment's light added across its span of
// samples, the glow spread from its samples over the output's pixels, and the light
// toned and laid over the background. Each is compiled for any CPU and, on x86-64, once
// more for CPUs with AVX2 (view/beam_cpu.h), and chosen once per output size.
#pragma once

#include <cstdint>

// One Gaussian beam's light in the units of the grid it is drawn on.
struct beam_shape {
    float reach;      // across: no light further from the line
    float along;      // each end fades from `along` before it to `along` after it
    float inv_along;  // 1 / along
    float spread;     // 1 / (2 sigma^2)
    float peak;       // at the line
    float halo;       // at the line, a Gaussian of a third of the variance (the glow's halo)
};

// A segment in the units of one grid, ready to draw: at sample x of row y,
// u = cu + y uy + x ux along it from its start and v = cv + y ny + x nx across it.
struct placed_segment {
    float cu, cv;
    float ux, uy, nx, ny;
    float inv_ux, inv_nx;  // 0 where the component is about 0
    float length;
    float r, g, b;  // its components as fractions of full
    int row_lo, row_hi;  // the rows it may reach
};

// Three planes of one row of light.
struct light_row {
    float* r;
    float* g;
    float* b;
};

// Which of a segment's ends fade on a run of samples: elsewhere the fade of its start
// is 1 and that of its finish 0, exactly, so that leaving them out changes nothing.
enum fades { NO_END = 0, START = 1, FINISH = 2, BOTH_ENDS = 3 };

// The samples of a row that a segment reaches, in whole groups of four.
struct row_span {
    int segment;
    int x0, x1;
    float u0, v0;  // u and v at sample 0
    int ends;      // fades
};

// The widest step of the glow's grid, in output pixels, that the loops are built for.
constexpr int MAX_GLOW_STEP = 16;

using compose_loop = void (*)(uint32_t* out, const uint32_t* under, light_row light, int x0, int x1);
using spread_loop = void (*)(light_row out, const float* red, const float* green, const float* blue, int b0,
                             int b1);
using span_loop = void (*)(const placed_segment& s, const beam_shape& p, const row_span& span, light_row row);

struct row_loops {
    // The light of pixels x0 .. x1 - 1 toned and laid over `under` into `out`.
    compose_loop compose;
    // A row of the glow's samples over the pixels of blocks b0 .. b1 - 1, by linear steps.
    spread_loop spread;
    // A segment's light across its span: its core alone, or its glow with the halo.
    span_loop core;
    span_loop glow;
};

// The loops for output words whose red byte stands at bit `red_shift` (16 in 0x00RRGGBB,
// 0 or 24 in a canvas's bytes on a little- or big-endian CPU) and for a glow's grid of a
// sample every `step` pixels (a power of two up to MAX_GLOW_STEP), with the wider vectors
// where they are allowed and this CPU has them.
row_loops beam_row_loops(int red_shift, int step);
