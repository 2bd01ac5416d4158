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
//
// A frame is drawn in stages, each a procedure of its own, which stand below (after the
// set-up's) in the order draw_beams calls them: the border, the segments placed, the
// glow on its grid, then per row the band's segments, the cores' spans, the lit runs of
// blocks, the glow spread over them, the cores added and the blend over the background.
// The arithmetic is in beam_math.h, the row loops in beam_kernels.h, the background's
// scaling in beam_background.h.
#include "view/beam.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "gfx/screen.h"
#include "view/beam_background.h"
#include "view/beam_kernels.h"
#include "view/beam_math.h"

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
// Output rows whose segments are looked for together.
constexpr int BAND = 16;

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

int floor_to_int(float v, int lo, int hi)
{
    const float clamped = std::clamp(v, float(lo), float(hi));
    const int i = static_cast<int>(clamped);
    return (float(i) > clamped) ? i - 1 : i;
}

// Segment (ax, ay) + t (dir_x, dir_y), 0 <= t <= extent, in frame pixels, placed on a
// grid of `scale` units a frame pixel whose samples stand at x + offset, y + offset.
placed_segment place_segment(float ax, float ay, float dir_x, float dir_y, float extent, float scale, float offset,
                             float reach, int rows)
{
    placed_segment p{};
    ax *= scale;
    ay *= scale;
    p.length = extent * scale;
    p.ux = dir_x;
    p.uy = dir_y;
    p.nx = -dir_y;
    p.ny = dir_x;
    p.inv_ux = (dir_x > -1e-6f && dir_x < 1e-6f) ? 0 : 1 / dir_x;
    p.inv_nx = (p.nx > -1e-6f && p.nx < 1e-6f) ? 0 : 1 / p.nx;
    p.cu = (offset - ay) * p.uy + (offset - ax) * p.ux;
    p.cv = (offset - ay) * p.ny + (offset - ax) * p.nx;
    const float top = std::min(ay, ay + dir_y * p.length) - reach - offset;
    const float bottom = std::max(ay, ay + dir_y * p.length) + reach - offset;
    p.row_lo = floor_to_int(top, -1, rows) + 1;
    p.row_hi = floor_to_int(bottom, -1, rows);
    return p;
}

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

// The runs of lit blocks among `count` flags of 0 and 1, as pairs of their first block
// and the one after their last, into `bounds`; returns how many.
int find_runs(const uint8_t* lit, int count, int* bounds)
{
    constexpr uint64_t ALL_LIT = 0x0101010101010101u;
    const auto eight = [&](int b) {
        uint64_t word = 0;
        std::memcpy(&word, lit + b, sizeof word);
        return word;
    };
    int found = 0;
    int b = 0;
    while (b < count) {
        while (b + 8 <= count && eight(b) == 0) {
            b += 8;
        }
        while (b < count && lit[b] == 0) {
            ++b;
        }
        if (b == count) {
            break;
        }
        int end = b + 1;
        while (end + 8 <= count && eight(end) == ALL_LIT) {
            end += 8;
        }
        while (end < count && lit[end] != 0) {
            ++end;
        }
        bounds[2 * found] = b;
        bounds[2 * found + 1] = end;
        ++found;
        b = end;
    }
    return found;
}

// The look as beam_setup made it for one output size, and the buffers a frame is drawn in.
struct beam_renderer {
    int output_w = 0, output_h = 0;
    beam_place place{};
    float frame_scale = 1;  // output pixels a frame pixel
    int step_shift = 0;     // the glow's grid has a sample every 1 << step_shift output pixels
    int grid_w = 0, grid_h = 0;
    int grid_stride = 0;   // samples from one row of the grid to the next, a multiple of 4
    int row_blocks = 0;    // blocks of a row: the spans between two samples
    row_loops loops{};
    beam_shape core_shape{}, glow_shape{};
    std::vector<uint32_t> scaled_background;  // the frame's place
    std::vector<uint32_t> black_row;
    std::vector<float> light_planes;   // three planes of one output row
    light_row row_light{};             // the planes of light_planes
    std::vector<float> glow_grid;      // three planes of the glow's samples
    std::vector<float> glow_row;       // three planes of one row of samples, between two of the grid's
    std::vector<uint8_t> sample_lit;   // per sample of the grid
    std::vector<uint8_t> block_lit;    // per block of a row of blocks: the glow lights it
    std::vector<uint8_t> row_lit;      // per block of the row being made: the cores or the glow light it
    std::vector<int> lit_runs;         // of lit blocks in the row being made, as find_runs gives them
    std::array<placed_segment, MAX_SEGMENTS> core_segments{};  // on the output's pixels
    std::array<placed_segment, MAX_SEGMENTS> glow_segments{};  // on the glow's grid
    int segment_count = 0;
    std::array<int, MAX_SEGMENTS> band_segments{};  // the segments whose cores reach the band
    int band_count = 0;
    std::array<row_span, MAX_SEGMENTS> row_spans{};  // the cores of the row being made
};

beam_renderer renderer;

std::size_t grid_cells()
{
    return std::size_t(renderer.grid_stride) * std::size_t(renderer.grid_h);
}

// The glow's samples about a frame pixel apart, at `k` output pixels a frame pixel:
// every G output pixels, G the largest power of two up to 4/3 of a frame pixel.
void set_up_grid(double k)
{
    renderer.step_shift = 0;
    while ((1 << renderer.step_shift) < MAX_GLOW_STEP && double(2 << renderer.step_shift) <= k * 4 / 3) {
        ++renderer.step_shift;
    }
    const int step = 1 << renderer.step_shift;
    renderer.row_blocks = (renderer.place.w + step - 1) / step;
    renderer.grid_w = renderer.row_blocks + 1;
    renderer.grid_h = (renderer.place.h + step - 1) / step + 1;
    renderer.grid_stride = (renderer.grid_w + 3) & ~3;
}

// The core, widened by the output pixel's own footprint with its energy kept, on the
// output's pixels; the glow on its grid.
void set_up_shapes(double k)
{
    const double sigma = CORE_FWHM / (2 * root(2 * 0.69314718055994530942));
    const double pixel = 1 / k;
    const double sigma_out = root(sigma * sigma + pixel * pixel / 12);
    renderer.core_shape = make_shape(sigma_out * k, CORE_LIGHT * sigma / sigma_out, 0);
    const double glow_unit = k / (1 << renderer.step_shift);
    renderer.glow_shape =
        make_shape(BLOOM_SIGMA * glow_unit, BLOOM_STRENGTH * CORE_LIGHT, HALO_STRENGTH * CORE_LIGHT);
}

// The buffers of a frame, for the grid and the place of this size.
void set_up_buffers()
{
    const int step = 1 << renderer.step_shift;
    const std::size_t cells = grid_cells();
    // Rows of light hold every block and the whole groups of four that the spans fill.
    const std::size_t plane = std::size_t(std::max(renderer.row_blocks * step, (renderer.place.w + 3) & ~3));
    renderer.light_planes.assign(3 * plane, 0);
    float* const planes = renderer.light_planes.data();
    renderer.row_light = {planes, planes + plane, planes + 2 * plane};
    renderer.glow_grid.assign(3 * cells, 0);
    renderer.glow_row.assign(3 * std::size_t(renderer.grid_stride), 0);
    renderer.sample_lit.assign(cells, 0);
    renderer.block_lit.assign(cells, 0);
    renderer.row_lit.assign(std::size_t(renderer.row_blocks), 0);
    renderer.lit_runs.assign(std::size_t(renderer.row_blocks) + 2, 0);
}

// Black around the frame's place.
void draw_borders(uint32_t* out, int pitch)
{
    const beam_place& frame_place = renderer.place;
    const uint32_t dark = renderer.black_row.empty() ? 0 : renderer.black_row[0];
    for (int y = 0; y < renderer.output_h; ++y) {
        uint32_t* row = out + std::size_t(y) * std::size_t(pitch);
        if (y < frame_place.y || y >= frame_place.y + frame_place.h) {
            std::fill(row, row + renderer.output_w, dark);
        } else {
            std::fill(row, row + frame_place.x, dark);
            std::fill(row + frame_place.x + frame_place.w, row + renderer.output_w, dark);
        }
    }
}

// Each segment that gives light, placed on the output's pixels for its core and on the
// glow's grid for its glow.
void prepare_segments(const segment_list& frame)
{
    const int n = std::clamp(frame.count, 0, MAX_SEGMENTS);
    // Far beyond the wrap-around copies, so that no product overflows.
    static constexpr int32_t LIMIT = 4 * SCREEN_W * SEGMENT_UNIT;
    const float glow_scale = renderer.frame_scale / float(1 << renderer.step_shift);
    renderer.segment_count = 0;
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
        float extent = static_cast<float>(root(double(dx) * dx + double(dy) * dy));
        const float dir_x = extent > 0 ? dx / extent : 1;
        const float dir_y = extent > 0 ? dy / extent : 0;
        // A point or a speck is a spot of one frame pixel's sweep, centred.
        if (extent < 1) {
            ax = ax + dx / 2 - dir_x / 2;
            ay = ay + dy / 2 - dir_y / 2;
            extent = 1;
        }
        const std::size_t at = static_cast<std::size_t>(renderer.segment_count);
        placed_segment& on_pixels = renderer.core_segments[at];
        placed_segment& on_grid = renderer.glow_segments[at];
        on_pixels = place_segment(ax, ay, dir_x, dir_y, extent, renderer.frame_scale, 0.5f,
                                  renderer.core_shape.reach, renderer.place.h);
        on_grid = place_segment(ax, ay, dir_x, dir_y, extent, glow_scale, 0, renderer.glow_shape.reach,
                                renderer.grid_h);
        on_pixels.r = on_grid.r = float(in.color.r) / 255;
        on_pixels.g = on_grid.g = float(in.color.g) / 255;
        on_pixels.b = on_grid.b = float(in.color.b) / 255;
        ++renderer.segment_count;
    }
}

// The glow of every segment on the grid, and which blocks of the output it lights.
void draw_glow()
{
    const std::size_t stride = std::size_t(renderer.grid_stride);
    const std::size_t cells = grid_cells();
    std::fill(renderer.glow_grid.begin(), renderer.glow_grid.end(), 0.0f);
    for (int i = 0; i < renderer.segment_count; ++i) {
        const placed_segment& s = renderer.glow_segments[static_cast<std::size_t>(i)];
        const int y0 = std::max(0, s.row_lo);
        const int y1 = std::min(renderer.grid_h - 1, s.row_hi);
        for (int y = y0; y <= y1; ++y) {
            float* const at = renderer.glow_grid.data() + std::size_t(y) * stride;
            row_span span{};
            if (span_of(s, renderer.glow_shape, y, renderer.grid_w - 1, span)) {
                renderer.loops.glow(s, renderer.glow_shape, span, {at, at + cells, at + 2 * cells});
            }
        }
    }
    const float least = static_cast<float>(LEAST_LEVEL);
    const float* r = renderer.glow_grid.data();
    const float* g = r + cells;
    const float* b = g + cells;
    for (std::size_t i = 0; i < cells; ++i) {
        renderer.sample_lit[i] = std::max(r[i], std::max(g[i], b[i])) >= least ? 1 : 0;
    }
    // A block is lit where any of its four corners is.
    for (std::size_t y = 0; y + 1 < std::size_t(renderer.grid_h); ++y) {
        const uint8_t* top = renderer.sample_lit.data() + y * stride;
        const uint8_t* bottom = top + stride;
        uint8_t* lit = renderer.block_lit.data() + y * stride;
        for (std::size_t x = 0; x + 1 < std::size_t(renderer.grid_w); ++x) {
            lit[x] = top[x] | top[x + 1] | bottom[x] | bottom[x + 1];
        }
    }
}

// The segments whose cores reach the band of BAND rows from row y.
void cull_band(int y)
{
    const int last = std::min(renderer.place.h, y + BAND) - 1;
    // Counted in a local, which the stores into the list cannot change.
    int found = 0;
    for (int i = 0; i < renderer.segment_count; ++i) {
        const placed_segment& s = renderer.core_segments[static_cast<std::size_t>(i)];
        if (s.row_hi >= y && s.row_lo <= last) {
            renderer.band_segments[static_cast<std::size_t>(found++)] = i;
        }
    }
    renderer.band_count = found;
}

// Where the band's cores reach row y, and so which blocks they light; returns how many
// spans there are.
int find_spans(int y)
{
    // Locals, which the stores into the spans cannot change.
    const int shift = renderer.step_shift;
    const int in_band = renderer.band_count;
    const int last = renderer.place.w - 1;
    uint8_t* const lit = renderer.row_lit.data();
    int found = 0;
    for (int n = 0; n < in_band; ++n) {
        const int i = renderer.band_segments[static_cast<std::size_t>(n)];
        const placed_segment& s = renderer.core_segments[static_cast<std::size_t>(i)];
        row_span& span = renderer.row_spans[static_cast<std::size_t>(found)];
        if (y >= s.row_lo && y <= s.row_hi && span_of(s, renderer.core_shape, y, last, span)) {
            span.segment = i;
            ++found;
            std::fill(lit + (span.x0 >> shift), lit + (span.x1 >> shift) + 1, uint8_t(1));
        }
    }
    return found;
}

// The runs of row y's blocks that the cores or the glow light; returns how many.
int find_lit_runs(int y)
{
    const uint8_t* glow_lit =
        renderer.block_lit.data() + std::size_t(y >> renderer.step_shift) * std::size_t(renderer.grid_stride);
    uint8_t* __restrict lit = renderer.row_lit.data();
    for (int bx = 0; bx < renderer.row_blocks; ++bx) {
        lit[bx] |= glow_lit[bx];
    }
    return find_runs(lit, renderer.row_blocks, renderer.lit_runs.data());
}

// Row y's glow over its lit runs: between the grid's rows by a linear step, then along
// the row by linear steps between the samples.
void spread_glow(int y, int run_count)
{
    const std::size_t stride = std::size_t(renderer.grid_stride);
    const std::size_t cells = grid_cells();
    const int cy = y >> renderer.step_shift;
    const float weight = (float(y - (cy << renderer.step_shift)) + 0.5f) / float(1 << renderer.step_shift);
    for (std::size_t plane = 0; plane < 3; ++plane) {
        const float* __restrict top = renderer.glow_grid.data() + plane * cells + std::size_t(cy) * stride;
        const float* __restrict bottom = top + stride;
        float* __restrict out = renderer.glow_row.data() + plane * stride;
        for (std::size_t c = 0; c < std::size_t(renderer.grid_w); ++c) {
            out[c] = top[c] + (bottom[c] - top[c]) * weight;
        }
    }
    const float* samples = renderer.glow_row.data();
    for (int n = 0; n < run_count; ++n) {
        renderer.loops.spread(renderer.row_light, samples, samples + stride, samples + 2 * stride,
                              renderer.lit_runs[2 * std::size_t(n)], renderer.lit_runs[2 * std::size_t(n) + 1]);
    }
}

// The cores of the row's spans added to its light.
void add_cores(int span_count)
{
    for (int n = 0; n < span_count; ++n) {
        const row_span& span = renderer.row_spans[static_cast<std::size_t>(n)];
        renderer.loops.core(renderer.core_segments[static_cast<std::size_t>(span.segment)], renderer.core_shape, span,
                            renderer.row_light);
    }
}

// The lit runs of the row's light toned and laid over `under` into `row`, the blocks
// between them copies of it; the row's lit blocks cleared for the next.
void blend_row(uint32_t* row, const uint32_t* under, int run_count)
{
    const int shift = renderer.step_shift;
    const int w = renderer.place.w;
    int copied = 0;
    for (int n = 0; n <= run_count; ++n) {
        const int x0 = n < run_count ? renderer.lit_runs[2 * std::size_t(n)] << shift : w;
        const int x1 = n < run_count ? std::min(w, renderer.lit_runs[2 * std::size_t(n) + 1] << shift) : w;
        std::memcpy(row + copied, under + copied, std::size_t(x0 - copied) * sizeof(uint32_t));
        if (x1 > x0) {
            renderer.loops.compose(row, under, renderer.row_light, x0, x1);
        }
        copied = x1;
    }
    std::fill(renderer.row_lit.begin(), renderer.row_lit.end(), uint8_t(0));
}

} // namespace

beam_place place_beams(int w, int h)
{
    const int q = std::max(1, std::min(w / 4, h / 3));
    return {(w - 4 * q) / 2, (h - 3 * q) / 2, 4 * q, 3 * q};
}

void beam_setup(int w, int h, const uint32_t* background, pixel_order order)
{
    renderer.output_w = w;
    renderer.output_h = h;
    renderer.place = place_beams(w, h);
    const double k = double(renderer.place.w) / SCREEN_W;
    renderer.frame_scale = static_cast<float>(k);
    set_up_grid(k);
    const pixel_layout layout = layout_of(order);
    renderer.loops = beam_row_loops(layout.r, 1 << renderer.step_shift);
    set_up_shapes(k);
    const std::size_t pixels = std::size_t(renderer.place.w) * std::size_t(renderer.place.h);
    renderer.scaled_background.resize(pixels);
    scale_background(background, renderer.place.w, renderer.place.h, layout, renderer.scaled_background.data());
    renderer.black_row.assign(std::size_t(renderer.place.w), layout.opaque);
    set_up_buffers();
}

void draw_beams(const segment_list& frame, uint32_t* out, int pitch)
{
    draw_borders(out, pitch);
    prepare_segments(frame);
    draw_glow();
    const bool over = frame.over_background != 0;
    for (int y = 0; y < renderer.place.h; ++y) {
        if (y % BAND == 0) {
            cull_band(y);
        }
        const int span_count = find_spans(y);
        const int run_count = find_lit_runs(y);
        spread_glow(y, run_count);
        add_cores(span_count);
        uint32_t* row = out + std::size_t(renderer.place.y + y) * std::size_t(pitch) + renderer.place.x;
        const uint32_t* under = over ? renderer.scaled_background.data() + std::size_t(y) * std::size_t(renderer.place.w)
                                     : renderer.black_row.data();
        blend_row(row, under, run_count);
    }
}
