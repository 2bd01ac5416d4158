// The beam look: each recorded segment a Gaussian beam with a glow, added up and toned.
//
// A beam's light at a point is a Gaussian across the segment times the difference of
// two Gaussian integrals along it: the light a spot of that profile leaves when it
// sweeps the segment at an even pace. Its ends are round and fade to half at the end
// points, so that two segments meeting at a corner add up to one unbroken line, with
// neither a gap nor a bright dot where they meet.
//
// The output is made one row at a time, so that all the light of a row stays in the
// cache: the glow (a near halo and a wider bloom, Gaussians of the same kind) is drawn
// once a frame on a grid of samples every G output pixels, G a power of two near one
// frame pixel, and each row takes it by linear steps between the samples; the cores of
// the segments that reach the row are added at the output's own resolution; then the
// light is toned by its brightest component, 1 - e^-L, which keeps a colour's hue, and
// laid over the background as a screen (1 - (1 - a)(1 - b)), so nothing clips. Blocks
// of G pixels whose light stays below half a step of 8 bits are copies of the background.
//
// Every per-frame step is a plain loop of single-precision adds, multiplies, divisions
// and conversions over contiguous arrays, which the compiler turns into vector code; with
// no table lookup, no library function and no fused multiply-add (-ffp-contract=off) the
// same frame gives the same bytes on every CPU and in WebAssembly, with or without its
// vector instructions.
#include "view/beam.h"
#include "view/beam_cpu.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "gfx/screen.h"

namespace {

// The look's design, in frame pixels and in units of light (1.0 tones to 63 %).
// The core's light is narrower than the one frame pixel that a white core shows at half
// its height: the tone widens what it saturates.
constexpr double CORE_FWHM = 0.6;
constexpr double CORE_LIGHT = 3.5;  // a full component at the core's peak: 97 %
// The halo's variance is a third of the bloom's, so that its Gaussian is the cube of the
// bloom's: its sigma, 1.44 frame pixels, is 3.5 times that of a white core as seen.
constexpr double BLOOM_SIGMA = 2.5;       // frame pixels
constexpr double HALO_STRENGTH = 0.04;    // of the core's peak
constexpr double BLOOM_STRENGTH = 0.025;  // of the core's peak
// A profile reaches as far as it gives half a level of 255 (in the tone's linear foot),
// and light below that in all components leaves the background as it is.
constexpr double LEAST_LEVEL = 0.5 / 255;
// Each end fades over this many sigmas on either side of the end point.
constexpr float ALONG_SIGMAS = 3.5f;
// Output rows whose segments are looked for together.
constexpr int BAND = 16;
constexpr int MAX_GLOW_STEP = 16;

// The square root of a non-negative double by Newton's steps from a power of two.
double root(double x)
{
    if (x <= 0) {
        return 0;
    }
    double r = 1;
    while (r * r < x) {
        r *= 2;
    }
    // From above, each step comes down until it can no longer.
    for (double next = (r + x / r) / 2; next < r; next = (r + x / r) / 2) {
        r = next;
    }
    return r;
}

// The natural logarithm of x >= 1, by halving to below 2 and the series of atanh.
double log_of(double x)
{
    double sum = 0;
    while (x >= 2) {
        x /= 2;
        sum += 0.69314718055994530942;
    }
    const double z = (x - 1) / (x + 1);
    double power = z;
    for (int n = 1; n < 60; n += 2) {
        sum += 2 * power / n;
        power *= z * z;
    }
    return sum;
}

// e^-t for 0 <= t <= 16, within 0.4 % of it: a Taylor polynomial of t / 16, squared
// four times.
[[gnu::always_inline]] inline float exp_neg_small(float t)
{
    const float y = t * (1.0f / 16);
    float p = 1 - y * (1 - y * (0.5f - y * (1.0f / 6 - y * (1.0f / 24))));
    p *= p;
    p *= p;
    p *= p;
    p *= p;
    return p;
}

// The integral of a Gaussian from minus infinity to x * ALONG_SIGMAS sigmas, for x
// clamped to [-1, 1]: 0 and 1 at the ends, 1/2 at 0, within 0.0011 of the Gaussian's
// (an odd polynomial fitted by least squares).
[[gnu::always_inline]] inline float fade(float x)
{
    x = std::min(std::max(x, -1.0f), 1.0f);
    const float s = x * x;
    const float q = -0.88677449f + s * (1.74067818f + s * (-1.96138924f + s * 0.89719958f));
    return std::min(std::max(0.5f + x * (0.5f + (s - 1) * q), 0.0f), 1.0f);
}

// (1 - e^-m) / m for m >= 0, within 0.00014 / m of it (a rational function fitted to
// the tone 1 - e^-m, which it gives within 0.00014 and never above 1.00011).
[[gnu::always_inline]] inline float tone_over_light(float m)
{
    const float n = 1 + m * (0.27020682f + m * (0.05464830f + m * 0.01799375f));
    const float d = 1 + m * (0.76538594f + m * (0.28699284f + m * (0.05431215f + m * 0.01799375f)));
    return n / d;
}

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

// Narrows [lo, hi] to the x where a <= c0 + c1 x <= b, `inv` being 1 / c1 or 0 where
// c1 is about 0.
void narrow(float& lo, float& hi, float c0, float c1, float inv, float a, float b)
{
    if (inv == 0) {
        if (c0 < a || c0 > b) {
            hi = lo - 1;
        }
        return;
    }
    float x1 = (a - c0) * inv;
    float x2 = (b - c0) * inv;
    if (c1 < 0) {
        std::swap(x1, x2);
    }
    lo = std::max(lo, x1);
    hi = std::min(hi, x2);
}

int floor_to_int(float v, int lo, int hi)
{
    const float clamped = std::clamp(v, float(lo), float(hi));
    const int i = static_cast<int>(clamped);
    return (float(i) > clamped) ? i - 1 : i;
}

// Where segment s drawn with `p` reaches row y among samples 0 .. last, widened to
// whole groups of four samples (the rows have room for them): false where it does not.
bool span_of(const placed_segment& s, const beam_shape& p, int y, int last, row_span& span)
{
    span.u0 = s.cu + float(y) * s.uy;
    span.v0 = s.cv + float(y) * s.ny;
    float lo = -1;
    float hi = float(last) + 1;
    narrow(lo, hi, span.v0, s.nx, s.inv_nx, -p.reach, p.reach);
    narrow(lo, hi, span.u0, s.ux, s.inv_ux, -p.along, s.length + p.along);
    if (hi < lo) {
        return false;
    }
    span.x0 = std::max(0, floor_to_int(lo, -1, last + 1) + 1);
    span.x1 = std::min(last, floor_to_int(hi, -1, last + 1));
    if (span.x1 < span.x0) {
        return false;
    }
    span.x0 &= ~3;
    span.x1 |= 3;
    const float first = span.u0 + float(span.x0) * s.ux;
    const float end = span.u0 + float(span.x1) * s.ux;
    span.ends = (std::min(first, end) < p.along ? START : NO_END) |
                (std::max(first, end) > s.length - p.along ? FINISH : NO_END);
    return true;
}

// The light of one segment across the samples of its span in a row, ENDS saying which
// of its ends fade there.
template <bool HALO, int ENDS>
[[gnu::always_inline]] inline void add_samples(const placed_segment& segment, const beam_shape& shape,
                                               const row_span& span, light_row row)
{
    // Copies, which the stores below cannot change.
    const placed_segment s = segment;
    const beam_shape p = shape;
    const float u0 = span.u0;
    const float v0 = span.v0;
    float* __restrict r = row.r;
    float* __restrict g = row.g;
    float* __restrict b = row.b;
    for (int x = span.x0; x <= span.x1; ++x) {
        const float at = float(x);
        const float v = at * s.nx + v0;
        const float e = exp_neg_small(std::min(v * v * p.spread, 16.0f));
        float light = HALO ? e * (p.peak + p.halo * (e * e)) : e * p.peak;
        const float u = at * s.ux + u0;
        if (ENDS == BOTH_ENDS) {
            light = light * (fade(u * p.inv_along) - fade((u - s.length) * p.inv_along));
        } else if (ENDS == START) {
            light = light * fade(u * p.inv_along);
        } else if (ENDS == FINISH) {
            light = light * (1 - fade((u - s.length) * p.inv_along));
        }
        r[x] += light * s.r;
        g[x] += light * s.g;
        b[x] += light * s.b;
    }
}

template <bool HALO>
[[gnu::always_inline]] inline void add_span_body(const placed_segment& s, const beam_shape& p, const row_span& span,
                                                 light_row row)
{
    switch (span.ends) {
    case NO_END: add_samples<HALO, NO_END>(s, p, span, row); break;
    case START: add_samples<HALO, START>(s, p, span, row); break;
    case FINISH: add_samples<HALO, FINISH>(s, p, span, row); break;
    default: add_samples<HALO, BOTH_ENDS>(s, p, span, row); break;
    }
}

// A beam_shape for a Gaussian of `sigma` and `peak` (and a halo of `halo` at its line),
// in grid units.
beam_shape make_shape(double sigma, double peak, double halo)
{
    const double reach = sigma * root(2 * log_of(std::max((peak + halo) / LEAST_LEVEL, 2.0)));
    const double along = sigma * ALONG_SIGMAS;
    return {static_cast<float>(reach),        static_cast<float>(along),
            static_cast<float>(1 / along),    static_cast<float>(1 / (2 * sigma * sigma)),
            static_cast<float>(peak),         static_cast<float>(halo)};
}

// The light of a row of output pixels, toned and laid over the background `under`:
// the byte at bit R of each pixel is red, at G green, at B blue, and the fourth byte is
// 0 in 0x00RRGGBB and 255 in a canvas's bytes.
template <int R, int G, int B>
[[gnu::always_inline]] inline void compose_row(uint32_t* out, const uint32_t* under, light_row light, int x0, int x1)
{
    uint32_t* __restrict o = out;
    const uint32_t* __restrict u = under;
    const float* __restrict lr = light.r;
    const float* __restrict lg = light.g;
    const float* __restrict lb = light.b;
    constexpr uint32_t opaque = R == 16 ? 0 : 0xFFu << (48 - R - G - B);
    for (int x = x0; x < x1; ++x) {
        const float r = lr[x];
        const float g = lg[x];
        const float b = lb[x];
        const float s = tone_over_light(std::max(r, std::max(g, b)));
        const uint32_t p = u[x];
        // The tone never exceeds 1.00011, which rounds to no more than 255.
        const auto screen_over = [&](float l, int shift) {
            const float base = static_cast<float>(static_cast<int32_t>((p >> shift) & 0xFF));
            return static_cast<uint32_t>(static_cast<int32_t>(base + (255 - base) * (l * s) + 0.5f)) << shift;
        };
        o[x] = screen_over(r, R) | screen_over(g, G) | screen_over(b, B) | opaque;
    }
}

// Spreads a row of samples over the output pixels of blocks b0 .. b1 - 1, of STEP
// pixels each, by linear steps from each sample to the next.
template <int STEP>
[[gnu::always_inline]] inline void spread_glow_row(light_row out, const float* r, const float* g, const float* b,
                                                   int b0, int b1)
{
    float* const planes[3] = {out.r, out.g, out.b};
    const float* const samples[3] = {r, g, b};
    for (int plane = 0; plane < 3; ++plane) {
        const float* __restrict in = samples[plane];
        float* __restrict o = planes[plane];
        for (int c = b0; c < b1; ++c) {
            const float left = in[c];
            const float rise = in[c + 1] - left;
            for (int j = 0; j < STEP; ++j) {
                o[c * STEP + j] = left + rise * ((float(j) + 0.5f) * (1.0f / STEP));
            }
        }
    }
}

// The loops over a row's samples, each compiled for any CPU and, on x86-64, once more
// for CPUs with AVX2, whose eight lanes do the same IEEE operations as four lanes or one:
// the same bytes either way.
using compose_loop = void (*)(uint32_t*, const uint32_t*, light_row, int, int);
using spread_loop = void (*)(light_row, const float*, const float*, const float*, int, int);
using span_loop = void (*)(const placed_segment&, const beam_shape&, const row_span&, light_row);

struct row_loops {
    compose_loop compose;
    spread_loop spread;
    span_loop core;
    span_loop glow;
};

struct plain_loops {
    template <int R, int G, int B>
    static void compose(uint32_t* out, const uint32_t* under, light_row light, int x0, int x1)
    {
        compose_row<R, G, B>(out, under, light, x0, x1);
    }
    template <int STEP>
    static void spread(light_row out, const float* r, const float* g, const float* b, int b0, int b1)
    {
        spread_glow_row<STEP>(out, r, g, b, b0, b1);
    }
    template <bool HALO>
    static void span(const placed_segment& s, const beam_shape& p, const row_span& span, light_row row)
    {
        add_span_body<HALO>(s, p, span, row);
    }
};

#if defined(__x86_64__) && !defined(__EMSCRIPTEN__)
constexpr bool WIDE_LOOPS = true;
struct wide_loops {
    template <int R, int G, int B>
    [[gnu::target("avx2")]] static void compose(uint32_t* out, const uint32_t* under, light_row light, int x0,
                                                int x1)
    {
        compose_row<R, G, B>(out, under, light, x0, x1);
    }
    template <int STEP>
    [[gnu::target("avx2")]] static void spread(light_row out, const float* r, const float* g, const float* b,
                                               int b0, int b1)
    {
        spread_glow_row<STEP>(out, r, g, b, b0, b1);
    }
    template <bool HALO>
    [[gnu::target("avx2")]] static void span(const placed_segment& s, const beam_shape& p, const row_span& span,
                                             light_row row)
    {
        add_span_body<HALO>(s, p, span, row);
    }
};
bool wide_available()
{
    return __builtin_cpu_supports("avx2");
}
#else
constexpr bool WIDE_LOOPS = false;
using wide_loops = plain_loops;
bool wide_available()
{
    return false;
}
#endif

bool wide_allowed = true;

// The loops for a byte order (xrgb, rgba on a little-endian CPU, on a big-endian one)
// and a step of the glow's grid.
template <typename Loops>
row_loops loops_for(int order, int step)
{
    row_loops l{};
    l.compose = order == 0 ? Loops::template compose<16, 8, 0>
                : order == 1 ? Loops::template compose<0, 8, 16>
                             : Loops::template compose<24, 16, 8>;
    l.spread = step == 1   ? Loops::template spread<1>
               : step == 2 ? Loops::template spread<2>
               : step == 4 ? Loops::template spread<4>
               : step == 8 ? Loops::template spread<8>
                           : Loops::template spread<MAX_GLOW_STEP>;
    l.core = Loops::template span<false>;
    l.glow = Loops::template span<true>;
    return l;
}

// Segment (ax, ay) + t (ux, uy), 0 <= t <= length, in frame pixels, placed on a grid
// of `scale` units a frame pixel whose samples stand at x + offset, y + offset.
placed_segment place_segment(float ax, float ay, float ux, float uy, float length, float scale, float offset,
                             float reach, int rows)
{
    placed_segment p{};
    ax *= scale;
    ay *= scale;
    p.length = length * scale;
    p.ux = ux;
    p.uy = uy;
    p.nx = -uy;
    p.ny = ux;
    p.inv_ux = (ux > -1e-6f && ux < 1e-6f) ? 0 : 1 / ux;
    p.inv_nx = (p.nx > -1e-6f && p.nx < 1e-6f) ? 0 : 1 / p.nx;
    p.cu = (offset - ay) * p.uy + (offset - ax) * p.ux;
    p.cv = (offset - ay) * p.ny + (offset - ax) * p.nx;
    const float top = std::min(ay, ay + uy * p.length) - reach - offset;
    const float bottom = std::max(ay, ay + uy * p.length) + reach - offset;
    p.row_lo = floor_to_int(top, -1, rows) + 1;
    p.row_hi = floor_to_int(bottom, -1, rows);
    return p;
}

struct beam_state {
    int w = 0, h = 0;
    beam_place place{};
    float scale = 1;     // output pixels a frame pixel
    int step_shift = 0;  // the glow's grid has a sample every 1 << step_shift output pixels
    int grid_w = 0, grid_h = 0;
    int grid_stride = 0;  // samples from one row of the grid to the next, a multiple of 4
    int blocks = 0;       // blocks of a row: the spans between two samples
    uint32_t opaque = 0;
    row_loops loops{};
    beam_shape core{}, glow{};
    std::vector<uint32_t> background;  // the frame's place, scaled
    std::vector<uint32_t> black;       // one row
    std::vector<float> light;          // three planes of one output row
    std::vector<float> grid;           // three planes of the glow's samples
    std::vector<float> glow_row;       // three planes of one row of samples, between two of the grid's
    std::vector<uint8_t> sample_lit;   // per sample of the grid
    std::vector<uint8_t> block_lit;    // per block of a row of blocks: the glow lights it
    std::vector<uint8_t> core_lit;     // per block of the row being made: the cores or the glow light it
    std::vector<int> runs;             // of lit blocks in the row being made
    std::array<placed_segment, MAX_SEGMENTS> cores{};  // on the output's pixels
    std::array<placed_segment, MAX_SEGMENTS> glows{};  // on the glow's grid
    std::array<int, MAX_SEGMENTS> band{};       // the segments whose cores reach the band
    std::array<row_span, MAX_SEGMENTS> spans{};  // the cores of the row being made
    int count = 0;
};

beam_state view;

void prepare_segments(const segment_list& frame)
{
    const int n = std::clamp(frame.count, 0, MAX_SEGMENTS);
    // Far beyond the wrap-around copies, so that no product overflows.
    static constexpr int32_t LIMIT = 4 * SCREEN_W * SEGMENT_UNIT;
    const float glow_scale = view.scale / float(1 << view.step_shift);
    view.count = 0;
    for (int i = 0; i < n; ++i) {
        const line_segment& in = frame.segments[i];
        if (in.color.r == 0 && in.color.g == 0 && in.color.b == 0) {
            continue;
        }
        const auto coord = [](int32_t v) { return float(std::clamp(v, -LIMIT, LIMIT)) / SEGMENT_UNIT; };
        float ax = coord(in.x1);
        float ay = coord(in.y1);
        const float dx = coord(in.x2) - ax;
        const float dy = coord(in.y2) - ay;
        float length = static_cast<float>(root(double(dx) * dx + double(dy) * dy));
        const float ux = length > 0 ? dx / length : 1;
        const float uy = length > 0 ? dy / length : 0;
        // A point or a speck is a spot of one frame pixel's sweep, centred.
        if (length < 1) {
            ax = ax + dx / 2 - ux / 2;
            ay = ay + dy / 2 - uy / 2;
            length = 1;
        }
        const std::size_t at = static_cast<std::size_t>(view.count);
        placed_segment& core = view.cores[at];
        placed_segment& glow = view.glows[at];
        core = place_segment(ax, ay, ux, uy, length, view.scale, 0.5f, view.core.reach, view.place.h);
        glow = place_segment(ax, ay, ux, uy, length, glow_scale, 0, view.glow.reach, view.grid_h);
        core.r = glow.r = float(in.color.r) / 255;
        core.g = glow.g = float(in.color.g) / 255;
        core.b = glow.b = float(in.color.b) / 255;
        ++view.count;
    }
}

// The runs of lit blocks among `blocks` flags of 0 and 1, as pairs of their first block
// and the one after their last; returns how many.
int find_runs(const uint8_t* lit, int blocks, int* runs)
{
    constexpr uint64_t ALL_LIT = 0x0101010101010101u;
    const auto eight = [&](int b) {
        uint64_t word = 0;
        std::memcpy(&word, lit + b, sizeof word);
        return word;
    };
    int count = 0;
    int b = 0;
    while (b < blocks) {
        while (b + 8 <= blocks && eight(b) == 0) {
            b += 8;
        }
        while (b < blocks && lit[b] == 0) {
            ++b;
        }
        if (b == blocks) {
            break;
        }
        int end = b + 1;
        while (end + 8 <= blocks && eight(end) == ALL_LIT) {
            end += 8;
        }
        while (end < blocks && lit[end] != 0) {
            ++end;
        }
        runs[2 * count] = b;
        runs[2 * count + 1] = end;
        ++count;
        b = end;
    }
    return count;
}

// The glow of every segment on the grid, and which blocks of the output it lights.
void draw_glow()
{
    const std::size_t stride = std::size_t(view.grid_stride);
    const std::size_t cells = stride * std::size_t(view.grid_h);
    std::fill(view.grid.begin(), view.grid.end(), 0.0f);
    for (int i = 0; i < view.count; ++i) {
        const placed_segment& s = view.glows[static_cast<std::size_t>(i)];
        const int y0 = std::max(0, s.row_lo);
        const int y1 = std::min(view.grid_h - 1, s.row_hi);
        for (int y = y0; y <= y1; ++y) {
            float* const at = view.grid.data() + std::size_t(y) * stride;
            row_span span{};
            if (span_of(s, view.glow, y, view.grid_w - 1, span)) {
                view.loops.glow(s, view.glow, span, {at, at + cells, at + 2 * cells});
            }
        }
    }
    const float least = static_cast<float>(LEAST_LEVEL);
    const float* r = view.grid.data();
    const float* g = r + cells;
    const float* b = g + cells;
    for (std::size_t i = 0; i < cells; ++i) {
        view.sample_lit[i] = std::max(r[i], std::max(g[i], b[i])) >= least ? 1 : 0;
    }
    // A block is lit where any of its four corners is.
    for (std::size_t y = 0; y + 1 < std::size_t(view.grid_h); ++y) {
        const uint8_t* top = view.sample_lit.data() + y * stride;
        const uint8_t* bottom = top + stride;
        uint8_t* lit = view.block_lit.data() + y * stride;
        for (std::size_t x = 0; x + 1 < std::size_t(view.grid_w); ++x) {
            lit[x] = top[x] | top[x + 1] | bottom[x] | bottom[x + 1];
        }
    }
}

// Output row y's glow between the grid's rows, by a linear step.
void glow_between_rows(int y)
{
    const std::size_t stride = std::size_t(view.grid_stride);
    const std::size_t cells = stride * std::size_t(view.grid_h);
    const int cy = y >> view.step_shift;
    const float weight = (float(y - (cy << view.step_shift)) + 0.5f) / float(1 << view.step_shift);
    for (std::size_t plane = 0; plane < 3; ++plane) {
        const float* __restrict top = view.grid.data() + plane * cells + std::size_t(cy) * stride;
        const float* __restrict bottom = top + stride;
        float* __restrict out = view.glow_row.data() + plane * stride;
        for (std::size_t c = 0; c < std::size_t(view.grid_w); ++c) {
            out[c] = top[c] + (bottom[c] - top[c]) * weight;
        }
    }
}

} // namespace

beam_place place_beams(int w, int h)
{
    const int q = std::max(1, std::min(w / 4, h / 3));
    return {(w - 4 * q) / 2, (h - 3 * q) / 2, 4 * q, 3 * q};
}

void beam_allow_wide(bool allow)
{
    wide_allowed = allow;
}

bool beam_wide_available()
{
    return WIDE_LOOPS && wide_available();
}

void beam_setup(int w, int h, const uint32_t* background, pixel_order order)
{
    view.w = w;
    view.h = h;
    view.place = place_beams(w, h);
    const beam_place& place = view.place;
    const double k = double(place.w) / SCREEN_W;
    view.scale = static_cast<float>(k);
    int shift_r = 16;
    int shift_g = 8;
    int shift_b = 0;
    int order_index = 0;
    view.opaque = 0;
    if (order == pixel_order::rgba && std::endian::native == std::endian::little) {
        shift_r = 0;
        shift_b = 16;
        view.opaque = 0xFF000000u;
        order_index = 1;
    } else if (order == pixel_order::rgba) {
        shift_r = 24;
        shift_g = 16;
        shift_b = 8;
        view.opaque = 0xFFu;
        order_index = 2;
    }

    // The glow's samples about a frame pixel apart: every G output pixels, G the largest
    // power of two up to 4/3 of a frame pixel.
    view.step_shift = 0;
    while (view.step_shift < 4 && double(2 << view.step_shift) <= k * 4 / 3) {
        ++view.step_shift;
    }
    const int step = 1 << view.step_shift;
    view.loops = WIDE_LOOPS && wide_allowed && wide_available() ? loops_for<wide_loops>(order_index, step)
                                                                : loops_for<plain_loops>(order_index, step);
    view.blocks = (place.w + step - 1) / step;
    view.grid_w = view.blocks + 1;
    view.grid_h = (place.h + step - 1) / step + 1;
    view.grid_stride = (view.grid_w + 3) & ~3;

    // The core widened by the output pixel's own footprint, its energy kept.
    const double sigma = CORE_FWHM / (2 * root(2 * 0.69314718055994530942));
    const double pixel = 1 / k;
    const double sigma_out = root(sigma * sigma + pixel * pixel / 12);
    view.core = make_shape(sigma_out * k, CORE_LIGHT * sigma / sigma_out, 0);
    const double glow_unit = k / step;
    view.glow = make_shape(BLOOM_SIGMA * glow_unit, BLOOM_STRENGTH * CORE_LIGHT, HALO_STRENGTH * CORE_LIGHT);

    const auto pack = [&](int r, int g, int b) {
        return uint32_t(r) << shift_r | uint32_t(g) << shift_g | uint32_t(b) << shift_b | view.opaque;
    };
    // The background by bilinear steps from the frame pixels' centres, in 256ths.
    const auto lerp_at = [](int n, int cells, int i, int& cell, int& weight) {
        // The pixel's centre in cells, in 256ths: ((i + 0.5) * cells / n - 0.5) * 256.
        const int64_t pos = ((2 * int64_t(i) + 1) * cells * 256 - int64_t(n) * 256) / (2 * int64_t(n));
        cell = static_cast<int>(pos >= 0 ? pos / 256 : -1);
        weight = static_cast<int>(pos - int64_t(cell) * 256);
        if (cell < 0) {
            cell = 0;
            weight = 0;
        }
        if (cell >= cells - 1) {
            cell = cells - 2;
            weight = 256;
        }
    };
    const auto lerp = [](int a, int b, int weight) { return a + (((b - a) * weight) >> 8); };
    view.background.resize(std::size_t(place.w) * std::size_t(place.h));
    for (int y = 0; y < place.h; ++y) {
        int row = 0;
        int row_weight = 0;
        lerp_at(place.h, SCREEN_H, y, row, row_weight);
        for (int x = 0; x < place.w; ++x) {
            int col = 0;
            int col_weight = 0;
            lerp_at(place.w, SCREEN_W, x, col, col_weight);
            const auto at = [&](int cx, int cy) { return background ? background[cy * SCREEN_W + cx] : 0; };
            const auto channel = [&](int shift) {
                const auto c = [&](int cx, int cy) { return static_cast<int>((at(cx, cy) >> shift) & 0xFF); };
                const int top = lerp(c(col, row), c(col + 1, row), col_weight);
                const int bottom = lerp(c(col, row + 1), c(col + 1, row + 1), col_weight);
                return lerp(top, bottom, row_weight);
            };
            view.background[std::size_t(y) * std::size_t(place.w) + std::size_t(x)] =
                pack(channel(16), channel(8), channel(0));
        }
    }
    view.black.assign(std::size_t(place.w), pack(0, 0, 0));
    const std::size_t cells = std::size_t(view.grid_stride) * std::size_t(view.grid_h);
    // Rows of light hold every block and the whole groups of four that the spans fill.
    view.light.assign(3 * std::size_t(std::max(view.blocks * step, (place.w + 3) & ~3)), 0);
    view.grid.assign(3 * cells, 0);
    view.glow_row.assign(3 * std::size_t(view.grid_stride), 0);
    view.sample_lit.assign(cells, 0);
    view.block_lit.assign(cells, 0);
    view.core_lit.assign(std::size_t(view.blocks), 0);
    view.runs.assign(std::size_t(view.blocks) + 2, 0);
}

void draw_beams(const segment_list& frame, uint32_t* out, int pitch)
{
    const beam_place& place = view.place;
    const uint32_t dark = view.black.empty() ? 0 : view.black[0];
    for (int y = 0; y < view.h; ++y) {
        uint32_t* row = out + std::size_t(y) * std::size_t(pitch);
        if (y < place.y || y >= place.y + place.h) {
            std::fill(row, row + view.w, dark);
        } else {
            std::fill(row, row + place.x, dark);
            std::fill(row + place.x + place.w, row + view.w, dark);
        }
    }

    prepare_segments(frame);
    draw_glow();
    const std::size_t plane = view.light.size() / 3;
    const light_row light{view.light.data(), view.light.data() + plane, view.light.data() + 2 * plane};
    const std::size_t stride = std::size_t(view.grid_stride);
    const float* glow_r = view.glow_row.data();
    const bool over = frame.over_background != 0;
    const int shift = view.step_shift;
    uint8_t* const core = view.core_lit.data();
    int in_band = 0;
    for (int y = 0; y < place.h; ++y) {
        if (y % BAND == 0) {
            const int last = std::min(place.h, y + BAND) - 1;
            in_band = 0;
            for (int i = 0; i < view.count; ++i) {
                const placed_segment& s = view.cores[static_cast<std::size_t>(i)];
                if (s.row_hi >= y && s.row_lo <= last) {
                    view.band[static_cast<std::size_t>(in_band++)] = i;
                }
            }
        }
        // Where the cores reach this row, and so which blocks they light.
        int spans = 0;
        for (int n = 0; n < in_band; ++n) {
            const int i = view.band[static_cast<std::size_t>(n)];
            const placed_segment& s = view.cores[static_cast<std::size_t>(i)];
            row_span& span = view.spans[static_cast<std::size_t>(spans)];
            if (y >= s.row_lo && y <= s.row_hi && span_of(s, view.core, y, place.w - 1, span)) {
                span.segment = i;
                ++spans;
                std::fill(core + (span.x0 >> shift), core + (span.x1 >> shift) + 1, uint8_t(1));
            }
        }
        glow_between_rows(y);
        uint32_t* row = out + std::size_t(place.y + y) * std::size_t(pitch) + place.x;
        const uint32_t* under =
            over ? view.background.data() + std::size_t(y) * std::size_t(place.w) : view.black.data();
        const uint8_t* glow = view.block_lit.data() + std::size_t(y >> shift) * stride;
        uint8_t* __restrict lit = core;
        for (int bx = 0; bx < view.blocks; ++bx) {
            lit[bx] |= glow[bx];
        }
        const int runs = find_runs(core, view.blocks, view.runs.data());
        // The runs of lit blocks get the glow, then the cores, and are toned and laid over
        // the background; the blocks between them are copies of it.
        for (int n = 0; n < runs; ++n) {
            view.loops.spread(light, glow_r, glow_r + stride, glow_r + 2 * stride, view.runs[2 * std::size_t(n)],
                              view.runs[2 * std::size_t(n) + 1]);
        }
        for (int n = 0; n < spans; ++n) {
            const row_span& span = view.spans[static_cast<std::size_t>(n)];
            view.loops.core(view.cores[static_cast<std::size_t>(span.segment)], view.core, span, light);
        }
        int copied = 0;
        for (int n = 0; n <= runs; ++n) {
            const int x0 = n < runs ? view.runs[2 * std::size_t(n)] << shift : place.w;
            const int x1 = n < runs ? std::min(place.w, view.runs[2 * std::size_t(n) + 1] << shift) : place.w;
            std::memcpy(row + copied, under + copied, std::size_t(x0 - copied) * sizeof(uint32_t));
            if (x1 > x0) {
                view.loops.compose(row, under, light, x0, x1);
            }
            copied = x1;
        }
        std::fill(view.core_lit.begin(), view.core_lit.end(), uint8_t(0));
    }
}
