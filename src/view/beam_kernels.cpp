// The beam look's row loops: plain loops of single-precision adds, multiplies, divisions
// and conversions over contiguous arrays, with no table lookup and no library function,
// which the compiler turns into vector code of any width with the same bytes.
#include "view/beam_kernels.h"
#include "view/beam_cpu.h"

#include <algorithm>

#include "view/beam_math.h"

namespace {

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
    float* __restrict red = row.r;
    float* __restrict green = row.g;
    float* __restrict blue = row.b;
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
        red[x] += light * s.r;
        green[x] += light * s.g;
        blue[x] += light * s.b;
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
        const float red = lr[x];
        const float green = lg[x];
        const float blue = lb[x];
        const float s = tone_over_light(std::max(red, std::max(green, blue)));
        const uint32_t p = u[x];
        // The tone never exceeds 1.00011, which rounds to no more than 255.
        const auto screen_over = [&](float l, int shift) {
            const float base = static_cast<float>(static_cast<int32_t>((p >> shift) & 0xFF));
            return static_cast<uint32_t>(static_cast<int32_t>(base + (255 - base) * (l * s) + 0.5f)) << shift;
        };
        o[x] = screen_over(red, R) | screen_over(green, G) | screen_over(blue, B) | opaque;
    }
}

// Spreads a row of samples over the output pixels of blocks b0 .. b1 - 1, of STEP
// pixels each, by linear steps from each sample to the next.
template <int STEP>
[[gnu::always_inline]] inline void spread_glow_row(light_row out, const float* red, const float* green,
                                                   const float* blue, int b0, int b1)
{
    float* const planes[3] = {out.r, out.g, out.b};
    const float* const samples[3] = {red, green, blue};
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

// The loops as compiled for any CPU; wide_loops are the same for CPUs with AVX2, whose
// eight lanes do the same IEEE operations as four lanes or one: the same bytes either way.
struct plain_loops {
    template <int R, int G, int B>
    static void compose(uint32_t* out, const uint32_t* under, light_row light, int x0, int x1)
    {
        compose_row<R, G, B>(out, under, light, x0, x1);
    }
    template <int STEP>
    static void spread(light_row out, const float* red, const float* green, const float* blue, int b0, int b1)
    {
        spread_glow_row<STEP>(out, red, green, blue, b0, b1);
    }
    template <bool HALO>
    static void add_span(const placed_segment& s, const beam_shape& p, const row_span& span, light_row row)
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
    [[gnu::target("avx2")]] static void spread(light_row out, const float* red, const float* green,
                                               const float* blue, int b0, int b1)
    {
        spread_glow_row<STEP>(out, red, green, blue, b0, b1);
    }
    template <bool HALO>
    [[gnu::target("avx2")]] static void add_span(const placed_segment& s, const beam_shape& p,
                                                 const row_span& span, light_row row)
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

template <typename Loops>
row_loops loops_for(int red_shift, int step)
{
    row_loops l{};
    l.compose = red_shift == 16 ? Loops::template compose<16, 8, 0>
                : red_shift == 0 ? Loops::template compose<0, 8, 16>
                                 : Loops::template compose<24, 16, 8>;
    l.spread = step == 1   ? Loops::template spread<1>
               : step == 2 ? Loops::template spread<2>
               : step == 4 ? Loops::template spread<4>
               : step == 8 ? Loops::template spread<8>
                           : Loops::template spread<MAX_GLOW_STEP>;
    l.core = Loops::template add_span<false>;
    l.glow = Loops::template add_span<true>;
    return l;
}

} // namespace

row_loops beam_row_loops(int red_shift, int step)
{
    return WIDE_LOOPS && wide_allowed && wide_available() ? loops_for<wide_loops>(red_shift, step)
                                                          : loops_for<plain_loops>(red_shift, step);
}

void beam_allow_wide(bool allow)
{
    wide_allowed = allow;
}

bool beam_wide_available()
{
    return WIDE_LOOPS && wide_available();
}
