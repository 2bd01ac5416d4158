// Deterministic arithmetic for the generator: a seeded generator, sine, exponentials, noise.
#pragma once

#include <cstdint>

namespace mkdata {

constexpr double PI = 3.14159265358979323846;

// A small generator of our own, so the output never depends on the C library's rand().
struct rng {
    uint32_t state;
};

uint32_t next_u32(rng& r);
// Uniform in [0, 1).
double next_unit(rng& r);
// Uniform in [-1, 1).
double next_signed(rng& r);

// sin(2 pi turns), from a polynomial: only +, -, * and floor, so every libm gives the same bits.
double sine_turns(double turns);
double cosine_turns(double turns);
// 2 to the power x and e to the power x, from a polynomial and an exact power of two.
double exp2_of(double x);
double exp_of(double x);

// A gentle saturation, tanh: it rounds the loudest peaks off, so that a sound can be
// louder for the same peak without a hard edge.
double soft_clip(double v);

double clamp01(double v);
double smoothstep(double edge0, double edge1, double v);
double mix(double a, double b, double t);

// A sum of octaves of smooth value noise on an integer lattice, in [0, 1].
double fractal_noise(double x, double y, uint32_t seed, int octaves);

// Rounds half away from zero.
int32_t round_to_int(double v);

} // namespace mkdata
