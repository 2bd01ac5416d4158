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
    for (int i = 0; i < 64; ++i) {
        r = (r + x / r) / 2;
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
inline float exp_neg_small(float t)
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
inline float fade(float x)
{
    x = std::min(std::max(x, -1.0f), 1.0f);
    const float s = x * x;
    const float q = -0.88677449f + s * (1.74067818f + s * (-1.96138924f + s * 0.89719958f));
    return std::min(std::max(0.5f + x * (0.5f + (s - 1) * q), 0.0f), 1.0f);
}

// (1 - e^-m) / m for m >= 0, within 0.00014 / m of it (a rational function fitted to
// the tone 1 - e^-m, which it gives within 0.00014 and never above 1.00011).
inline float tone_over_light(float m)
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

// A segment ready to draw, in frame pixels: from (ax, ay) along the unit vector (ux, uy)
// for `length`; its components as fractions of full.
struct prepared_segment {
    float ax, ay, ux, uy, length;
    float r, g, b;
    int row_lo, row_hi;    // the output rows its core may reach
    int glow_lo, glow_hi;  // the rows of the glow's grid its glow may reach
};

// Three planes of one row of light.
struct light_row {
    float* r;
    float* g;
    float* b;
};

// Narrows [lo, hi] to the x where a <= c0 + c1 x <= b.
void narrow(float& lo, float& hi, float c0, float c1, float a, float b)
{
    if (c1 > -1e-6f && c1 < 1e-6f) {
        if (c0 < a || c0 > b) {
            hi = lo - 1;
        }
        return;
    }
    float x1 = (a - c0) / c1;
    float x2 = (b - c0) / c1;
    if (x1 > x2) {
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

// The light of one segment across a run of samples x0 .. x1 of a row: at sample x,
// u = x ux + u0 along the segment and v = x nx + v0 across it; without ENDS the run lies
// where neither end fades.
template <bool HALO, bool ENDS>
void add_samples(const prepared_segment& s, const beam_shape& p, float length, float u0, float v0, int x0,
                 int x1, light_row row)
{
    float* __restrict r = row.r;
    float* __restrict g = row.g;
    float* __restrict b = row.b;
    const float ux = s.ux;
    const float nx = -s.uy;
    for (int x = x0; x <= x1; ++x) {
        const float at = float(x);
        const float v = at * nx + v0;
        const float e = exp_neg_small(std::min(v * v * p.spread, 16.0f));
        float light = HALO ? e * (p.peak + p.halo * (e * e)) : e * p.peak;
        if (ENDS) {
            const float u = at * ux + u0;
            light = light * (fade(u * p.inv_along) - fade((u - length) * p.inv_along));
        }
        r[x] += light * s.r;
        g[x] += light * s.g;
        b[x] += light * s.b;
    }
}

// Adds one row of a segment's light, drawn with `p` on a grid whose unit is `scale`
// frame pixels and whose sample x stands at x + offset, to the samples xmin .. xmax of
// `row` that it reaches, which it returns in x0 .. x1 (empty where x1 < x0).
template <bool HALO>
void add_row(const prepared_segment& s, const beam_shape& p, float scale, float offset, int y, int xmin, int xmax,
             light_row row, int& x0, int& x1)
{
    const float ax = s.ax * scale;
    const float ay = s.ay * scale;
    const float length = s.length * scale;
    const float nx = -s.uy;
    const float ny = s.ux;
    const float dy = float(y) + offset - ay;
    // At sample x: u = x ux + u0, v = x nx + v0.
    const float u0 = dy * s.uy + (offset - ax) * s.ux;
    const float v0 = dy * ny + (offset - ax) * nx;
    float lo = float(xmin) - 1;
    float hi = float(xmax) + 1;
    narrow(lo, hi, v0, nx, -p.reach, p.reach);
    narrow(lo, hi, u0, s.ux, -p.along, length + p.along);
    x0 = xmin;
    x1 = xmin - 1;
    if (hi < lo) {
        return;
    }
    x0 = std::max(xmin, floor_to_int(lo, xmin - 1, xmax + 1) + 1);
    x1 = std::min(xmax, floor_to_int(hi, xmin - 1, xmax + 1));
    if (x1 < x0) {
        return;
    }
    // The middle, where neither end fades.
    float mlo = float(x0) - 1;
    float mhi = float(x1) + 1;
    narrow(mlo, mhi, u0, s.ux, p.along, length - p.along);
    const int m0 = mhi < mlo ? x1 + 1 : std::max(x0, floor_to_int(mlo, x0 - 1, x1 + 1) + 1);
    const int m1 = mhi < mlo ? x1 : std::min(x1, floor_to_int(mhi, x0 - 1, x1 + 1));
    if (m1 < m0) {
        add_samples<HALO, true>(s, p, length, u0, v0, x0, x1, row);
        return;
    }
    add_samples<HALO, true>(s, p, length, u0, v0, x0, m0 - 1, row);
    add_samples<HALO, false>(s, p, length, u0, v0, m0, m1, row);
    add_samples<HALO, true>(s, p, length, u0, v0, m1 + 1, x1, row);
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

struct beam_state {
    int w = 0, h = 0;
    beam_place place{};
    float scale = 1;  // output pixels a frame pixel
    int step_shift = 0;  // the glow's grid has a sample every 1 << step_shift output pixels
    int grid_w = 0, grid_h = 0;
    int blocks = 0;      // blocks of a row: the spans between two samples
    uint32_t opaque = 0;
    void (*compose)(uint32_t*, const uint32_t*, light_row, int, int) = nullptr;
    void (*spread_glow)(light_row, const float*, const float*, const float*, int) = nullptr;
    beam_shape core{}, glow{};
    std::vector<uint32_t> background;  // the frame's place, scaled
    std::vector<uint32_t> black;       // one row
    std::vector<float> light;          // three planes of one output row
    std::vector<float> grid;           // three planes of the glow's samples
    std::vector<float> glow_row;       // three planes of one row of samples, between two of the grid's
    std::vector<uint8_t> sample_lit;   // per sample of the grid
    std::vector<uint8_t> block_lit;    // per block of a row of blocks: the glow lights it
    std::vector<uint8_t> core_lit;     // per block of the row being made
    std::array<prepared_segment, MAX_BEAM_SEGMENTS> segments{};
    std::array<int, MAX_BEAM_SEGMENTS> band{};  // the segments whose cores reach the band
    int count = 0;
};

beam_state view;

// The light of a row of output pixels, toned and laid over the background `under`:
// the byte at bit R of each pixel is red, at G green, at B blue, and the fourth byte
// is `view.opaque`'s.
template <int R, int G, int B>
void compose_row(uint32_t* out, const uint32_t* under, light_row light, int x0, int x1)
{
    uint32_t* __restrict o = out;
    const uint32_t* __restrict u = under;
    const float* __restrict lr = light.r;
    const float* __restrict lg = light.g;
    const float* __restrict lb = light.b;
    const uint32_t opaque = view.opaque;
    for (int x = x0; x < x1; ++x) {
        const float r = lr[x];
        const float g = lg[x];
        const float b = lb[x];
        const float s = tone_over_light(std::max(r, std::max(g, b)));
        const uint32_t p = u[x];
        const auto screen_over = [&](float l, int shift) {
            const float base = static_cast<float>(static_cast<int32_t>((p >> shift) & 0xFF));
            const float t = std::min(l * s, 1.0f);
            return static_cast<uint32_t>(static_cast<int32_t>(base + (255 - base) * t + 0.5f)) << shift;
        };
        o[x] = screen_over(r, R) | screen_over(g, G) | screen_over(b, B) | opaque;
    }
}

// Spreads a row of samples over the output pixels of `blocks` blocks of STEP pixels,
// by linear steps from each sample to the next.
template <int STEP>
void spread_glow_row(light_row out, const float* r, const float* g, const float* b, int blocks)
{
    float* __restrict orow[3] = {out.r, out.g, out.b};
    const float* samples[3] = {r, g, b};
    for (int plane = 0; plane < 3; ++plane) {
        const float* __restrict in = samples[plane];
        float* __restrict o = orow[plane];
        for (int c = 0; c < blocks; ++c) {
            const float left = in[c];
            const float rise = in[c + 1] - left;
            for (int j = 0; j < STEP; ++j) {
                o[c * STEP + j] = left + rise * ((float(j) + 0.5f) * (1.0f / STEP));
            }
        }
    }
}

void prepare_segments(const beam_frame& frame)
{
    const int n = std::clamp(frame.count, 0, MAX_BEAM_SEGMENTS);
    // Far beyond the wrap-around copies, so that no product overflows.
    static constexpr int32_t LIMIT = 4 * SCREEN_W * BEAM_UNIT;
    const float core_reach = view.core.reach / view.scale;
    const float glow_scale = view.scale / float(1 << view.step_shift);
    const float glow_reach = view.glow.reach / glow_scale;
    view.count = 0;
    for (int i = 0; i < n; ++i) {
        const beam_segment& in = frame.segments[i];
        if (in.color.r == 0 && in.color.g == 0 && in.color.b == 0) {
            continue;
        }
        const auto coord = [](int32_t v) { return float(std::clamp(v, -LIMIT, LIMIT)) / BEAM_UNIT; };
        float ax = coord(in.x1);
        float ay = coord(in.y1);
        const float dx = coord(in.x2) - ax;
        const float dy = coord(in.y2) - ay;
        const float length = static_cast<float>(root(double(dx) * dx + double(dy) * dy));
        prepared_segment& s = view.segments[static_cast<std::size_t>(view.count)];
        s.ux = length > 0 ? dx / length : 1;
        s.uy = length > 0 ? dy / length : 0;
        s.length = length;
        // A point or a speck is a spot of one frame pixel's sweep, centred.
        if (length < 1) {
            ax = ax + dx / 2 - s.ux / 2;
            ay = ay + dy / 2 - s.uy / 2;
            s.length = 1;
        }
        s.ax = ax;
        s.ay = ay;
        s.r = float(in.color.r) / 255;
        s.g = float(in.color.g) / 255;
        s.b = float(in.color.b) / 255;
        const float top = std::min(ay, ay + s.uy * s.length);
        const float bottom = std::max(ay, ay + s.uy * s.length);
        s.row_lo = floor_to_int((top - core_reach) * view.scale, -1, view.place.h);
        s.row_hi = floor_to_int((bottom + core_reach) * view.scale, -1, view.place.h);
        s.glow_lo = floor_to_int((top - glow_reach) * glow_scale, -1, view.grid_h) + 1;
        s.glow_hi = floor_to_int((bottom + glow_reach) * glow_scale, -1, view.grid_h);
        ++view.count;
    }
}

// The glow of every segment on the grid, and which blocks of the output it lights.
void draw_glow()
{
    const std::size_t cells = std::size_t(view.grid_w) * std::size_t(view.grid_h);
    std::fill(view.grid.begin(), view.grid.end(), 0.0f);
    const float glow_scale = view.scale / float(1 << view.step_shift);
    for (int i = 0; i < view.count; ++i) {
        const prepared_segment& s = view.segments[static_cast<std::size_t>(i)];
        const int y0 = std::max(0, s.glow_lo);
        const int y1 = std::min(view.grid_h - 1, s.glow_hi);
        for (int y = y0; y <= y1; ++y) {
            float* const at = view.grid.data() + std::size_t(y) * std::size_t(view.grid_w);
            int x0 = 0;
            int x1 = 0;
            add_row<true>(s, view.glow, glow_scale, 0, y, 0, view.grid_w - 1, {at, at + cells, at + 2 * cells},
                          x0, x1);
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
    const std::size_t gw = std::size_t(view.grid_w);
    for (std::size_t y = 0; y + 1 < std::size_t(view.grid_h); ++y) {
        const uint8_t* top = view.sample_lit.data() + y * gw;
        const uint8_t* bottom = top + gw;
        uint8_t* lit = view.block_lit.data() + y * gw;
        for (std::size_t x = 0; x + 1 < gw; ++x) {
            lit[x] = top[x] | top[x + 1] | bottom[x] | bottom[x + 1];
        }
    }
}

// Output row y's glow, by linear steps between the grid's rows and then between its
// samples, into the row of light.
void glow_for_row(int y)
{
    const int step = 1 << view.step_shift;
    const std::size_t cells = std::size_t(view.grid_w) * std::size_t(view.grid_h);
    const std::size_t gw = std::size_t(view.grid_w);
    const int cy = y >> view.step_shift;
    const float weight = (float(y - (cy << view.step_shift)) + 0.5f) / float(step);
    for (std::size_t plane = 0; plane < 3; ++plane) {
        const float* __restrict top = view.grid.data() + plane * cells + std::size_t(cy) * gw;
        const float* __restrict bottom = top + gw;
        float* __restrict out = view.glow_row.data() + plane * gw;
        for (std::size_t c = 0; c < gw; ++c) {
            out[c] = top[c] + (bottom[c] - top[c]) * weight;
        }
    }
    const std::size_t plane = view.light.size() / 3;
    view.spread_glow({view.light.data(), view.light.data() + plane, view.light.data() + 2 * plane},
                     view.glow_row.data(), view.glow_row.data() + gw, view.glow_row.data() + 2 * gw,
                     view.blocks);
}

} // namespace

beam_place place_beams(int w, int h)
{
    const int q = std::max(1, std::min(w / 4, h / 3));
    return {(w - 4 * q) / 2, (h - 3 * q) / 2, 4 * q, 3 * q};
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
    if (order == pixel_order::xrgb) {
        view.opaque = 0;
        view.compose = compose_row<16, 8, 0>;
    } else if constexpr (std::endian::native == std::endian::little) {
        shift_r = 0;
        shift_b = 16;
        view.opaque = 0xFF000000u;
        view.compose = compose_row<0, 8, 16>;
    } else {
        shift_r = 24;
        shift_g = 16;
        shift_b = 8;
        view.opaque = 0xFFu;
        view.compose = compose_row<24, 16, 8>;
    }

    // The glow's samples about a frame pixel apart: every G output pixels, G the largest
    // power of two up to 4/3 of a frame pixel.
    view.step_shift = 0;
    while (view.step_shift < 4 && double(2 << view.step_shift) <= k * 4 / 3) {
        ++view.step_shift;
    }
    const int step = 1 << view.step_shift;
    switch (step) {
    case 1: view.spread_glow = spread_glow_row<1>; break;
    case 2: view.spread_glow = spread_glow_row<2>; break;
    case 4: view.spread_glow = spread_glow_row<4>; break;
    case 8: view.spread_glow = spread_glow_row<8>; break;
    default: view.spread_glow = spread_glow_row<MAX_GLOW_STEP>; break;
    }
    view.blocks = (place.w + step - 1) / step;
    view.grid_w = view.blocks + 1;
    view.grid_h = (place.h + step - 1) / step + 1;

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
    const std::size_t cells = std::size_t(view.grid_w) * std::size_t(view.grid_h);
    view.light.assign(3 * std::size_t(view.blocks) * std::size_t(step), 0);
    view.grid.assign(3 * cells, 0);
    view.glow_row.assign(3 * std::size_t(view.grid_w), 0);
    view.sample_lit.assign(cells, 0);
    view.block_lit.assign(cells, 0);
    view.core_lit.assign(std::size_t(view.blocks), 0);
}

void draw_beams(const beam_frame& frame, uint32_t* out, int pitch)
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
    const bool over = frame.over_background != 0;
    const int shift = view.step_shift;
    int in_band = 0;
    for (int y = 0; y < place.h; ++y) {
        if (y % BAND == 0) {
            const int last = std::min(place.h, y + BAND) - 1;
            in_band = 0;
            for (int i = 0; i < view.count; ++i) {
                const prepared_segment& s = view.segments[static_cast<std::size_t>(i)];
                if (s.row_hi >= y && s.row_lo <= last) {
                    view.band[static_cast<std::size_t>(in_band++)] = i;
                }
            }
        }
        glow_for_row(y);
        for (int n = 0; n < in_band; ++n) {
            const prepared_segment& s = view.segments[static_cast<std::size_t>(view.band[static_cast<std::size_t>(n)])];
            if (y < s.row_lo || y > s.row_hi) {
                continue;
            }
            int x0 = 0;
            int x1 = 0;
            add_row<false>(s, view.core, view.scale, 0.5f, y, 0, place.w - 1, light, x0, x1);
            if (x1 >= x0) {
                std::fill(view.core_lit.begin() + (x0 >> shift), view.core_lit.begin() + (x1 >> shift) + 1,
                          uint8_t(1));
            }
        }
        uint32_t* row = out + std::size_t(place.y + y) * std::size_t(pitch) + place.x;
        const uint32_t* under =
            over ? view.background.data() + std::size_t(y) * std::size_t(place.w) : view.black.data();
        const uint8_t* glow = view.block_lit.data() + std::size_t(y >> shift) * std::size_t(view.grid_w);
        uint8_t* core = view.core_lit.data();
        // Runs of blocks alike: copies of the background, or light to compose.
        for (int bx = 0; bx < view.blocks;) {
            const uint8_t lit = glow[bx] | core[bx];
            int end = bx + 1;
            while (end < view.blocks && (glow[end] | core[end]) == lit) {
                ++end;
            }
            const int x0 = bx << shift;
            const int x1 = std::min(place.w, end << shift);
            if (lit != 0) {
                view.compose(row, under, light, x0, x1);
            } else {
                std::memcpy(row + x0, under + x0, std::size_t(x1 - x0) * sizeof(uint32_t));
            }
            bx = end;
        }
        std::fill(view.core_lit.begin(), view.core_lit.end(), uint8_t(0));
    }
}
