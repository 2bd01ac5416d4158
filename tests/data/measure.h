// Measures of sound as a listener hears it and of a picture as a 16-bit screen shows it:
// loudness after ITU-R BS.1770 (EBU R128), the share of the energy in a band, and the
// shading that a truncating RGB565 conversion keeps.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// 16-bit samples, `channels` interleaved (all weighted 1, as left and right are), at `rate` Hz.
struct sound {
    std::span<const int16_t> samples;
    int channels;
    int rate;
};

// One second-order section: y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2.
struct biquad {
    double b0, b1, b2, a1, a2;
};

// The two stages of BS.1770's K-weighting (the head's shelf, then the high-pass),
// made from their analogue prototypes for the given rate.
std::array<biquad, 2> k_weighting(double rate);

// Loudness in LUFS: the gated integrated loudness (400 ms blocks overlapping by three
// quarters, an absolute gate at -70 LUFS and a relative one 10 LU below the mean of the
// blocks above it; a sound shorter than a block is one block), and the loudness of its
// loudest window of the given length. Silence gives NO_LOUDNESS.
constexpr double NO_LOUDNESS = -200.0;
double integrated_loudness(const sound& s);
double loudest_window(const sound& s, double seconds);

// The energy of every frequency bin, 0 to the rate's half, summed over Hann-windowed
// frames of `frame` samples (a power of two) overlapping by half, and over the channels.
std::vector<double> power_spectrum(const sound& s, int frame);
// The share of the spectrum's energy at from_hz <= f < to_hz.
double energy_share(const std::vector<double>& spectrum, int rate, double from_hz, double to_hz);
// The frequency of the strongest bin at from_hz <= f < to_hz, after averaging each bin
// with its neighbours within smooth_hz either side.
double strongest_frequency(const std::vector<double>& spectrum, int rate, double from_hz, double to_hz,
                           double smooth_hz);

// A picture of 8-bit components, r g b per pixel, top row first.
struct picture {
    int w = 0;
    int h = 0;
    std::vector<uint8_t> rgb;
};

// The mean, over every pixel and channel, of how far the 5 x 5 local mean of `shown`
// lies from that of `made`; per channel in [0..2], all channels together in [3].
std::array<double, 4> local_mean_error(const picture& made, const picture& shown);
// The share of the picture whose 5 x 5 local mean has a hue (0 to 360 degrees, red 0,
// blue 240) within `within` degrees of `hue`; areas nearly grey have no hue and count not.
double share_near_hue(const picture& p, double hue, double within);
// How many different colours the picture holds.
int colour_count(const picture& p);
