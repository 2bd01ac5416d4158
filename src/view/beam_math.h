// The beam look's arithmetic: the square root and logarithm of its set-up, and the
// approximations its row loops take in place of library functions, which are written
// inline so that the loops stay plain arithmetic for the vectoriser.
#pragma once

#include <algorithm>

// A segment's ends fade over this many sigmas on either side of the end point: `fade`
// is fitted to it.
constexpr float ALONG_SIGMAS = 3.5f;

// The square root of a non-negative double by Newton's steps from a power of two.
double root(double x);

// The natural logarithm of x >= 1, by halving to below 2 and the series of atanh.
double log_of(double x);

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
