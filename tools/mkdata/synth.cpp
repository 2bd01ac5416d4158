// Deterministic arithmetic for the generator: a seeded generator, sine, exponentials, noise.
#include "synth.h"

#include <cmath>

namespace mkdata {

uint32_t next_u32(rng& r)
{
    // xorshift32: never reaches zero from a nonzero seed.
    uint32_t x = r.state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    r.state = x;
    return x;
}

double next_unit(rng& r)
{
    return static_cast<double>(next_u32(r) >> 8) * (1.0 / 16777216.0);
}

double next_signed(rng& r)
{
    return next_unit(r) * 2.0 - 1.0;
}

double sine_turns(double turns)
{
    double x = turns - std::floor(turns);
    // Fold into a quarter turn either side of zero, where the series converges fast.
    if (x > 0.75) {
        x -= 1.0;
    } else if (x > 0.25) {
        x = 0.5 - x;
    }
    const double a = x * 2.0 * PI;
    const double a2 = a * a;
    return a * (1.0 - a2 / 6.0 * (1.0 - a2 / 20.0 * (1.0 - a2 / 42.0 * (1.0 - a2 / 72.0 *
                (1.0 - a2 / 110.0 * (1.0 - a2 / 156.0))))));
}

double cosine_turns(double turns)
{
    return sine_turns(turns + 0.25);
}

double exp2_of(double x)
{
    const double whole = std::floor(x);
    const double f = (x - whole) * 0.69314718055994530942;
    // e^f for f in [0, ln 2): the series to the 12th power is exact to a few ulps.
    double term = 1.0;
    double sum = 1.0;
    for (int k = 1; k <= 12; ++k) {
        term = term * f / k;
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(whole));
}

double exp_of(double x)
{
    return exp2_of(x * 1.44269504088896340736);
}

double soft_clip(double v)
{
    const double e = exp_of(-2.0 * std::fabs(v));
    const double t = (1.0 - e) / (1.0 + e);
    return v < 0.0 ? -t : t;
}

double clamp01(double v)
{
    return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

double smoothstep(double edge0, double edge1, double v)
{
    const double t = clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3.0 - 2.0 * t);
}

double mix(double a, double b, double t)
{
    return a + (b - a) * t;
}

namespace {

double lattice(int32_t x, int32_t y, uint32_t seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^
                 seed * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return static_cast<double>(h >> 8) * (1.0 / 16777215.0);
}

// Smooth value noise on the integer lattice, in [0, 1].
double value_noise(double x, double y, uint32_t seed)
{
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const auto ix = static_cast<int32_t>(fx);
    const auto iy = static_cast<int32_t>(fy);
    const double tx = smoothstep(0.0, 1.0, x - fx);
    const double ty = smoothstep(0.0, 1.0, y - fy);
    const double top = mix(lattice(ix, iy, seed), lattice(ix + 1, iy, seed), tx);
    const double bottom = mix(lattice(ix, iy + 1, seed), lattice(ix + 1, iy + 1, seed), tx);
    return mix(top, bottom, ty);
}

} // namespace

double fractal_noise(double x, double y, uint32_t seed, int octaves)
{
    double sum = 0.0;
    double weight = 0.5;
    double total = 0.0;
    for (int i = 0; i < octaves; ++i) {
        sum += value_noise(x, y, seed + static_cast<uint32_t>(i) * 7919u) * weight;
        total += weight;
        // An odd offset per octave keeps the lattices of the octaves from lining up.
        x = x * 2.03 + 17.1;
        y = y * 2.03 + 5.3;
        weight *= 0.5;
    }
    return sum / total;
}

int32_t round_to_int(double v)
{
    return static_cast<int32_t>(v < 0.0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

} // namespace mkdata
