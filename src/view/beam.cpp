// The beam look: each recorded segment a Gaussian beam with a glow, added up and toned.
//
// A beam's light at a point is a Gaussian across the segment times the difference of
// two Gaussian integrals along it: the light a spot of that profile leaves when it
// sweeps the segment at an even pace. Its ends are round and fade to half at the end
// points, so that two segments meeting at a corner add up to one unbroken line, with
// neither a gap nor a bright dot where they meet.
//
// The core is drawn at the output's resolution, in strips of TILE rows, each segment
// only where it reaches; the glow (a near halo and a wider bloom, both Gaussians of the
// same kind) is drawn on a grid of the frame's own 320 x 240 pixels and spread over the
// output by bilinear interpolation. Tiles that neither touches are copies of the
// background. The light is toned by its brightest component, 1 - e^-L, which keeps a
// colour's hue, and is then laid over the background as a screen (1 - (1 - a)(1 - b)),
// so nothing clips. All tables are made at set-up by this file's own arithmetic, and the
// per-frame work uses only integers and single-precision adds and multiplies, which
// -ffp-contract=off keeps the same on every CPU.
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
constexpr double CORE_LIGHT = 3.5;        // a full component at the core's peak: 97 %
constexpr double HALO_SIGMA = 1.5;        // frame pixels: 3.5 times the sigma of a white core as seen
constexpr double HALO_STRENGTH = 0.04;    // of the core's peak
constexpr double BLOOM_SIGMA = 2.5;       // frame pixels
constexpr double BLOOM_STRENGTH = 0.025;  // of the core's peak
// A profile reaches as far as it gives half a level of 255 (in the tone's linear foot).
constexpr double LEAST_LEVEL = 0.5 / 255;

constexpr int TILE_SHIFT = 4;
constexpr int TILE = 1 << TILE_SHIFT;
constexpr int LIGHT_ONE = 4096;
constexpr uint32_t LIGHT_MAX = 65535;
constexpr int ACROSS_STEPS = 1024;
constexpr int ALONG_STEPS = 512;
constexpr int ALONG_ONE = 65535;
constexpr int TONE_SHIFT = 4;
constexpr int TONE_STEPS = 4096;
constexpr int GRID_W = SCREEN_W;
constexpr int GRID_H = SCREEN_H;

// e^-x for x >= 0 by halving, a Taylor series and squaring: the same bits wherever IEEE
// doubles are, whatever the C library.
double exp_neg(double x)
{
    int halvings = 0;
    while (x > 0.125) {
        x /= 2;
        ++halvings;
    }
    double term = 1;
    double sum = 1;
    for (int n = 1; n < 16; ++n) {
        term = term * -x / n;
        sum += term;
    }
    for (int i = 0; i < halvings; ++i) {
        sum *= sum;
    }
    return sum;
}

double gaussian(double d, double sigma)
{
    return exp_neg(d * d / (2 * sigma * sigma));
}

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

// One Gaussian beam's light in the units of the grid it is drawn on: `across` by the
// square of the distance from the segment's line, `along` the integral of the profile
// from minus infinity, by the distance along it.
struct profile {
    float reach;
    float across_scale;
    float along_scale;
    std::array<uint16_t, ACROSS_STEPS> across;
    std::array<uint16_t, ALONG_STEPS> along;
};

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

double reach_of(double sigma, double peak)
{
    return sigma * root(2 * log_of(std::max(peak / LIGHT_ONE / LEAST_LEVEL, 2.0)));
}

// A Gaussian of `sigma` and `peak`, and beside it one of `wide_sigma` and `wide_peak`
// (the glow's halo and bloom, drawn in one pass); their ends both take the wider sigma.
void make_profile(profile& p, double sigma, double peak, double wide_sigma = 0, double wide_peak = 0)
{
    const double reach = std::max(reach_of(sigma, peak), wide_peak > 0 ? reach_of(wide_sigma, wide_peak) : 0);
    p.reach = static_cast<float>(reach);
    p.across_scale = static_cast<float>((ACROSS_STEPS - 1) / (reach * reach));
    p.along_scale = static_cast<float>((ALONG_STEPS - 1) / (2 * reach));
    for (int i = 0; i < ACROSS_STEPS; ++i) {
        const double d2 = (i + 0.5) * reach * reach / (ACROSS_STEPS - 1);
        const double d = root(d2);
        const double wide = wide_peak > 0 ? wide_peak * gaussian(d, wide_sigma) : 0;
        const double value = i == ACROSS_STEPS - 1 ? 0 : peak * gaussian(d, sigma) + wide;
        p.across[i] = static_cast<uint16_t>(std::min(value + 0.5, double(LIGHT_MAX)));
    }
    // The integral by Simpson's rule over fine steps, from where the profile is nil.
    constexpr int FINE = 64;
    const double step = 2 * reach / (ALONG_STEPS - 1) / FINE;
    sigma = std::max(sigma, wide_sigma);
    const double norm = 1 / (sigma * root(2 * 3.14159265358979323846));
    double integral = 0;
    double u = -reach;
    for (int j = 0; j < ALONG_STEPS; ++j) {
        const double centre = -reach + (j + 0.5) * 2 * reach / (ALONG_STEPS - 1);
        while (u + step <= centre) {
            integral += step / 6 *
                        (gaussian(u, sigma) + 4 * gaussian(u + step / 2, sigma) + gaussian(u + step, sigma)) *
                        norm;
            u += step;
        }
        const double value = j == ALONG_STEPS - 1 ? 1 : std::min(integral, 1.0);
        p.along[j] = static_cast<uint16_t>(value * ALONG_ONE + 0.5);
    }
}

// A segment ready to draw, in frame pixels: from (ax, ay) along the unit vector
// (ux, uy) for `length`; its components as 16-bit weights.
struct prepared_segment {
    float ax, ay, ux, uy, length;
    uint32_t r, g, b;
    int row_lo, row_hi;  // the output rows its core may reach
};

// Planes of light, 16 bits a component, `stride` values a row; row `origin` is the
// planes' first.
struct light_planes {
    uint16_t* r;
    uint16_t* g;
    uint16_t* b;
    int stride;
    int origin;
};

struct clip_rect {
    int x0, y0, x1, y1;  // x1, y1 excluded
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

// Where a beam marks what it lights: row y's marks at lit + y * stride, one for every
// 1 << shift columns.
struct lit_marks {
    uint8_t* lit;
    int stride;
    int shift;
};

// Adds one segment's light, drawn with `p` in a grid whose unit is `scale` frame
// pixels, to the planes within `clip`, and marks what it lights.
void add_beam(const prepared_segment& s, float scale, const profile& p, light_planes planes,
              clip_rect clip, lit_marks marks)
{
    const float ax = s.ax * scale;
    const float ay = s.ay * scale;
    const float length = s.length * scale;
    const float nx = -s.uy;
    const float ny = s.ux;
    const float reach = p.reach;
    for (int y = clip.y0; y < clip.y1; ++y) {
        const float dy = float(y) + 0.5f - ay;
        const float row_u = dy * s.uy;
        const float row_v = dy * ny;
        float lo = float(clip.x0) - 1;
        float hi = float(clip.x1) + 1;
        narrow(lo, hi, row_v - ax * nx, nx, -reach, reach);
        narrow(lo, hi, row_u - ax * s.ux, s.ux, -reach, length + reach);
        if (hi < lo) {
            continue;
        }
        const int x0 = std::max(clip.x0, floor_to_int(lo - 0.5f, clip.x0 - 1, clip.x1) + 1);
        const int x1 = std::min(clip.x1 - 1, floor_to_int(hi - 0.5f, clip.x0 - 1, clip.x1));
        if (x1 < x0) {
            continue;
        }
        const int row = (y - planes.origin) * planes.stride;
        uint16_t* const r = planes.r + row;
        uint16_t* const g = planes.g + row;
        uint16_t* const b = planes.b + row;
        for (int x = x0; x <= x1; ++x) {
            const float dx = float(x) + 0.5f - ax;
            const float u = dx * s.ux + row_u;
            const float v = dx * nx + row_v;
            const int i = std::min(static_cast<int>(v * v * p.across_scale), ACROSS_STEPS - 1);
            const int j1 = std::clamp(static_cast<int>((u + reach) * p.along_scale), 0, ALONG_STEPS - 1);
            const int j2 = std::clamp(static_cast<int>((u - length + reach) * p.along_scale), 0, ALONG_STEPS - 1);
            const uint32_t light = (uint32_t(p.across[i]) * uint32_t(p.along[j1] - p.along[j2])) >> 16;
            r[x] = static_cast<uint16_t>(std::min(r[x] + ((light * s.r) >> 16), LIGHT_MAX));
            g[x] = static_cast<uint16_t>(std::min(g[x] + ((light * s.g) >> 16), LIGHT_MAX));
            b[x] = static_cast<uint16_t>(std::min(b[x] + ((light * s.b) >> 16), LIGHT_MAX));
        }
        uint8_t* const lit = marks.lit + y * marks.stride;
        std::fill(lit + (x0 >> marks.shift), lit + (x1 >> marks.shift) + 1, uint8_t(1));
    }
}

// A position on the output by the grid cell below it and the weight of the next, of 256.
struct lerp_step {
    uint16_t cell;
    uint16_t weight;
};

// Output pixels 0 .. n - 1 spread over `cells` cells.
void make_steps(std::vector<lerp_step>& steps, int n, int cells)
{
    steps.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // The pixel's centre in cells, in 256ths: ((i + 0.5) * cells / n - 0.5) * 256.
        const int64_t pos = ((2 * int64_t(i) + 1) * cells * 256 - int64_t(n) * 256) / (2 * int64_t(n));
        int cell = static_cast<int>(pos >= 0 ? pos / 256 : -1);
        int weight = static_cast<int>(pos - int64_t(cell) * 256);
        if (cell < 0) {
            cell = 0;
            weight = 0;
        }
        if (cell >= cells - 1) {
            cell = cells - 2;
            weight = 256;
        }
        steps[static_cast<std::size_t>(i)] = {static_cast<uint16_t>(cell), static_cast<uint16_t>(weight)};
    }
}

int lerp(int a, int b, int weight)
{
    return a + (((b - a) * weight) >> 8);
}

struct beam_state {
    int w = 0, h = 0;
    beam_place place{};
    float scale = 1;  // output pixels a frame pixel
    int shift_r = 16, shift_g = 8, shift_b = 0;
    uint32_t opaque = 0;
    profile core{}, glow{};
    std::array<uint32_t, TONE_STEPS> tone{};  // 65536 * 255 * T(L) / L per LIGHT_ONE
    std::vector<lerp_step> cols, rows;
    std::vector<uint32_t> background;  // the frame's place, scaled
    std::vector<uint32_t> black;       // one row
    std::vector<uint16_t> strip;       // three planes of TILE rows
    std::vector<uint16_t> grid;        // three planes of the glow grid
    std::vector<uint16_t> glow_row;    // three planes of one row of the grid, interpolated
    std::vector<uint8_t> grid_lit;     // per cell of the grid
    std::vector<uint8_t> glow_tiles;   // per tile of the output
    std::vector<uint8_t> core_tiles;   // per tile of one strip
    std::vector<uint8_t> tile_col_lit;  // per cell row and tile column
    std::array<prepared_segment, MAX_BEAM_SEGMENTS> segments{};
    int count = 0;
};

beam_state view;

uint32_t pack(int r, int g, int b)
{
    return uint32_t(r) << view.shift_r | uint32_t(g) << view.shift_g | uint32_t(b) << view.shift_b |
           view.opaque;
}

void prepare_segments(const beam_frame& frame)
{
    const int n = std::clamp(frame.count, 0, MAX_BEAM_SEGMENTS);
    // Far beyond the wrap-around copies, so that no product overflows.
    static constexpr int32_t LIMIT = 4 * SCREEN_W * BEAM_UNIT;
    const float reach = view.core.reach / view.scale;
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
        s.r = in.color.r * 257u;
        s.g = in.color.g * 257u;
        s.b = in.color.b * 257u;
        const float top = std::min(ay, ay + s.uy * s.length) - reach;
        const float bottom = std::max(ay, ay + s.uy * s.length) + reach;
        s.row_lo = floor_to_int(top * view.scale, -1, view.place.h);
        s.row_hi = floor_to_int(bottom * view.scale, -1, view.place.h);
        ++view.count;
    }
}

// The glow of every segment on the grid, and which output tiles it reaches.
void draw_glow()
{
    constexpr std::size_t CELLS = std::size_t(GRID_W) * GRID_H;
    std::fill(view.grid.begin(), view.grid.end(), uint16_t(0));
    std::fill(view.grid_lit.begin(), view.grid_lit.end(), uint8_t(0));
    const light_planes planes{view.grid.data(), view.grid.data() + CELLS, view.grid.data() + 2 * CELLS,
                              GRID_W, 0};
    for (int i = 0; i < view.count; ++i) {
        const prepared_segment& s = view.segments[static_cast<std::size_t>(i)];
        const float top = std::min(s.ay, s.ay + s.uy * s.length) - view.glow.reach;
        const float bottom = std::max(s.ay, s.ay + s.uy * s.length) + view.glow.reach;
        const clip_rect clip{0, std::max(0, floor_to_int(top, -1, GRID_H)), GRID_W,
                             std::min(GRID_H, floor_to_int(bottom, -1, GRID_H) + 1)};
        add_beam(s, 1, view.glow, planes, clip, {view.grid_lit.data(), GRID_W, 0});
    }
    // A tile is lit where any cell that its pixels interpolate from is.
    const int tiles_x = static_cast<int>(view.core_tiles.size());
    const int tiles_y = (view.place.h + TILE - 1) / TILE;
    for (int cy = 0; cy < GRID_H; ++cy) {
        const uint8_t* lit = view.grid_lit.data() + cy * GRID_W;
        for (int tx = 0; tx < tiles_x; ++tx) {
            const int c0 = view.cols[static_cast<std::size_t>(tx * TILE)].cell;
            const int last = std::min(view.place.w, tx * TILE + TILE) - 1;
            const int c1 = view.cols[static_cast<std::size_t>(last)].cell + 1;
            view.tile_col_lit[static_cast<std::size_t>(cy * tiles_x + tx)] =
                std::any_of(lit + c0, lit + c1 + 1, [](uint8_t v) { return v != 0; });
        }
    }
    for (int ty = 0; ty < tiles_y; ++ty) {
        const int r0 = view.rows[static_cast<std::size_t>(ty * TILE)].cell;
        const int last = std::min(view.place.h, ty * TILE + TILE) - 1;
        const int r1 = view.rows[static_cast<std::size_t>(last)].cell + 1;
        for (int tx = 0; tx < tiles_x; ++tx) {
            uint8_t lit = 0;
            for (int cy = r0; cy <= r1; ++cy) {
                lit |= view.tile_col_lit[static_cast<std::size_t>(cy * tiles_x + tx)];
            }
            view.glow_tiles[static_cast<std::size_t>(ty * tiles_x + tx)] = lit;
        }
    }
}

// The grid's row interpolated for output row y, across cells c0 .. c1.
void interpolate_glow_row(int y, int c0, int c1)
{
    constexpr std::size_t CELLS = std::size_t(GRID_W) * GRID_H;
    const lerp_step step = view.rows[static_cast<std::size_t>(y)];
    for (std::size_t plane = 0; plane < 3; ++plane) {
        const uint16_t* top = view.grid.data() + plane * CELLS + std::size_t(step.cell) * GRID_W;
        const uint16_t* bottom = top + GRID_W;
        uint16_t* out = view.glow_row.data() + plane * GRID_W;
        for (int c = c0; c <= c1; ++c) {
            out[c] = static_cast<uint16_t>(lerp(top[c], bottom[c], step.weight));
        }
    }
}

// Output pixels x0 .. x1 - 1 of one row: the core's light and the glow's, toned and laid
// over the background.
void compose(uint32_t* out, const uint32_t* under, const uint16_t* core, bool glow, int x0, int x1)
{
    const std::size_t plane = view.strip.size() / 3;
    const uint16_t* gr = view.glow_row.data();
    const uint16_t* gg = gr + GRID_W;
    const uint16_t* gb = gg + GRID_W;
    for (int x = x0; x < x1; ++x) {
        uint32_t lr = core[x];
        uint32_t lg = core[std::size_t(x) + plane];
        uint32_t lb = core[std::size_t(x) + 2 * plane];
        if (glow) {
            const lerp_step step = view.cols[static_cast<std::size_t>(x)];
            const int c = step.cell;
            lr += static_cast<uint32_t>(lerp(gr[c], gr[c + 1], step.weight));
            lg += static_cast<uint32_t>(lerp(gg[c], gg[c + 1], step.weight));
            lb += static_cast<uint32_t>(lerp(gb[c], gb[c + 1], step.weight));
        }
        const uint32_t brightest = std::max({lr, lg, lb});
        if (brightest == 0) {
            out[x] = under[x];
            continue;
        }
        const uint32_t tone = view.tone[std::min(brightest >> TONE_SHIFT, uint32_t(TONE_STEPS - 1))];
        const uint32_t pixel = under[x];
        const auto screen_over = [&](uint32_t light, int shift) {
            const int base = static_cast<int>((pixel >> shift) & 0xFF);
            const int t = static_cast<int>(std::min((light * tone) >> 16, uint32_t(255)));
            const int x255 = (255 - base) * t + 128;
            return base + ((x255 + (x255 >> 8)) >> 8);
        };
        out[x] = pack(screen_over(lr, view.shift_r), screen_over(lg, view.shift_g),
                      screen_over(lb, view.shift_b));
    }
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
    view.scale = static_cast<float>(double(place.w) / SCREEN_W);
    if (order == pixel_order::xrgb) {
        view.shift_r = 16;
        view.shift_g = 8;
        view.shift_b = 0;
        view.opaque = 0;
    } else if constexpr (std::endian::native == std::endian::little) {
        view.shift_r = 0;
        view.shift_g = 8;
        view.shift_b = 16;
        view.opaque = 0xFF000000u;
    } else {
        view.shift_r = 24;
        view.shift_g = 16;
        view.shift_b = 8;
        view.opaque = 0xFFu;
    }

    // The core widened by the output pixel's own footprint, its energy kept.
    const double sigma = CORE_FWHM / (2 * root(2 * 0.69314718055994530942));
    const double pixel = double(SCREEN_W) / place.w;
    const double sigma_out = root(sigma * sigma + pixel * pixel / 12);
    const double peak = CORE_LIGHT * LIGHT_ONE;
    make_profile(view.core, sigma_out / pixel, peak * sigma / sigma_out);
    make_profile(view.glow, HALO_SIGMA, HALO_STRENGTH * peak, BLOOM_SIGMA, BLOOM_STRENGTH * peak);
    for (int i = 0; i < TONE_STEPS; ++i) {
        const double light = (i + 0.5) * (1 << TONE_SHIFT) / LIGHT_ONE;
        const double toned = 1 - exp_neg(light);
        view.tone[static_cast<std::size_t>(i)] =
            static_cast<uint32_t>(65536.0 * 255 * toned / light / LIGHT_ONE + 0.5);
    }

    make_steps(view.cols, place.w, GRID_W);
    make_steps(view.rows, place.h, GRID_H);
    view.background.resize(std::size_t(place.w) * std::size_t(place.h));
    for (int y = 0; y < place.h; ++y) {
        const lerp_step row = view.rows[static_cast<std::size_t>(y)];
        for (int x = 0; x < place.w; ++x) {
            const lerp_step col = view.cols[static_cast<std::size_t>(x)];
            const auto at = [&](int cx, int cy) { return background ? background[cy * SCREEN_W + cx] : 0; };
            const auto channel = [&](int shift) {
                const auto c = [&](int cx, int cy) { return static_cast<int>((at(cx, cy) >> shift) & 0xFF); };
                const int top = lerp(c(col.cell, row.cell), c(col.cell + 1, row.cell), col.weight);
                const int bottom = lerp(c(col.cell, row.cell + 1), c(col.cell + 1, row.cell + 1), col.weight);
                return lerp(top, bottom, row.weight);
            };
            view.background[std::size_t(y) * std::size_t(place.w) + std::size_t(x)] =
                pack(channel(16), channel(8), channel(0));
        }
    }
    view.black.assign(std::size_t(place.w), pack(0, 0, 0));
    const std::size_t tiles_x = std::size_t(place.w + TILE - 1) / TILE;
    const std::size_t tiles_y = std::size_t(place.h + TILE - 1) / TILE;
    view.strip.assign(3 * std::size_t(place.w) * TILE, 0);
    view.grid.assign(3 * std::size_t(GRID_W) * GRID_H, 0);
    view.glow_row.assign(3 * std::size_t(GRID_W), 0);
    view.grid_lit.assign(std::size_t(GRID_W) * GRID_H, 0);
    view.glow_tiles.assign(tiles_x * tiles_y, 0);
    view.core_tiles.assign(tiles_x, 0);
    view.tile_col_lit.assign(tiles_x * GRID_H, 0);
}

void draw_beams(const beam_frame& frame, uint32_t* out, int pitch)
{
    const beam_place& place = view.place;
    const uint32_t dark = pack(0, 0, 0);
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
    const std::size_t plane = std::size_t(place.w) * TILE;
    const light_planes strip{view.strip.data(), view.strip.data() + plane, view.strip.data() + 2 * plane,
                             place.w, 0};
    const int tiles_x = static_cast<int>(view.core_tiles.size());
    for (int top = 0; top < place.h; top += TILE) {
        const int bottom = std::min(place.h, top + TILE);
        std::fill(view.core_tiles.begin(), view.core_tiles.end(), uint8_t(0));
        light_planes here = strip;
        here.origin = top;
        for (int i = 0; i < view.count; ++i) {
            const prepared_segment& s = view.segments[static_cast<std::size_t>(i)];
            if (s.row_hi >= top && s.row_lo < bottom) {
                add_beam(s, view.scale, view.core, here,
                         {0, std::max(top, s.row_lo), place.w, std::min(bottom, s.row_hi + 1)},
                         {view.core_tiles.data(), 0, TILE_SHIFT});
            }
        }
        const uint8_t* glow = view.glow_tiles.data() + (top / TILE) * tiles_x;
        int glow_c0 = GRID_W;
        int glow_c1 = -1;
        for (int tx = 0; tx < tiles_x; ++tx) {
            if (glow[tx] != 0) {
                glow_c0 = std::min(glow_c0, int(view.cols[static_cast<std::size_t>(tx * TILE)].cell));
                const int last = std::min(place.w, tx * TILE + TILE) - 1;
                glow_c1 = std::max(glow_c1, view.cols[static_cast<std::size_t>(last)].cell + 1);
            }
        }
        const bool over = frame.over_background != 0;
        for (int y = top; y < bottom; ++y) {
            if (glow_c1 >= glow_c0) {
                interpolate_glow_row(y, glow_c0, glow_c1);
            }
            uint32_t* row = out + std::size_t(place.y + y) * std::size_t(pitch) + place.x;
            const uint32_t* under = over ? view.background.data() + std::size_t(y) * std::size_t(place.w)
                                         : view.black.data();
            const uint16_t* core = view.strip.data() + std::size_t(y - top) * std::size_t(place.w);
            // Runs of tiles alike: copies of the background, or light to compose.
            for (int tx = 0; tx < tiles_x;) {
                const bool lit = view.core_tiles[static_cast<std::size_t>(tx)] != 0 || glow[tx] != 0;
                int end = tx + 1;
                while (end < tiles_x &&
                       (view.core_tiles[static_cast<std::size_t>(end)] != 0 || glow[end] != 0) == lit) {
                    ++end;
                }
                const int x0 = tx * TILE;
                const int x1 = std::min(place.w, end * TILE);
                if (lit) {
                    // Where only the core lights a run, the glow's row is not wanted.
                    const bool with_glow = std::any_of(glow + tx, glow + end, [](uint8_t v) { return v != 0; });
                    compose(row, under, core, with_glow, x0, x1);
                } else {
                    std::memcpy(row + x0, under + x0, std::size_t(x1 - x0) * sizeof(uint32_t));
                }
                tx = end;
            }
        }
        for (int tx = 0; tx < tiles_x; ++tx) {
            if (view.core_tiles[static_cast<std::size_t>(tx)] != 0) {
                const int x0 = tx * TILE;
                const int x1 = std::min(place.w, x0 + TILE);
                for (std::size_t p = 0; p < 3; ++p) {
                    for (int y = 0; y < bottom - top; ++y) {
                        uint16_t* r = view.strip.data() + p * plane + std::size_t(y) * std::size_t(place.w);
                        std::fill(r + x0, r + x1, uint16_t(0));
                    }
                }
            }
        }
    }
}
