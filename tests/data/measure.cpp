// Measures of sound as a listener hears it and of a picture as a 16-bit screen shows it.
#include "measure.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

// Both filters are worked out from the sample rate through the tangent, so one set of constants
// serves any rate. Each is divided through by its a0, which therefore isn't stored.
std::array<biquad, 2> k_weighting(double rate)
{
    // The shelf: +4 dB above about 1.7 kHz, the head's effect on what reaches the ear.
    double k = std::tan(std::numbers::pi * 1681.974450955533 / rate);
    double q = 0.7071752369554196;
    const double vh = std::pow(10.0, 3.999843853973347 / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1.0 + k / q + k * k;
    // At 0 Hz these coefficients give a gain of exactly 1, and at half the sample rate exactly vh,
    // about 1.585.
    const biquad shelf = {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                          2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    // The high-pass: the ear hears little below about 40 Hz.
    k = std::tan(std::numbers::pi * 38.13547087602444 / rate);
    q = 0.5003270373238773;
    a0 = 1.0 + k / q + k * k;
    // The numerator sums to zero (1 - 2 + 1), so a constant offset in the samples dies away and
    // adds no loudness.
    const biquad high_pass = {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    return {shelf, high_pass};
}

namespace {

// For every frame, the K-weighted power summed over the channels, full scale being 1.
std::vector<double> weighted_power(const sound& s)
{
    const std::size_t frames = s.samples.size() / static_cast<std::size_t>(s.channels);
    std::vector<double> power(frames, 0.0);
    const std::array<biquad, 2> stages = k_weighting(s.rate);
    for (int c = 0; c < s.channels; ++c) {
        // Each stage's last two inputs and outputs, indexed by stage. They start from zero for
        // every channel, so one channel's tail can't leak into the next.
        double x1[2] = {0.0, 0.0};
        double x2[2] = {0.0, 0.0};
        double y1[2] = {0.0, 0.0};
        double y2[2] = {0.0, 0.0};
        for (std::size_t i = 0; i < frames; ++i) {
            double v = s.samples[i * static_cast<std::size_t>(s.channels) + static_cast<std::size_t>(c)] / 32768.0;
            for (int k = 0; k < 2; ++k) {
                const biquad& f = stages[static_cast<std::size_t>(k)];
                const double y = f.b0 * v + f.b1 * x1[k] + f.b2 * x2[k] - f.a1 * y1[k] - f.a2 * y2[k];
                // The older value moves first, or it would be lost. The output then becomes the
                // input of the next stage, the shelf feeding the high-pass.
                x2[k] = x1[k];
                x1[k] = v;
                y2[k] = y1[k];
                y1[k] = y;
                v = y;
            }
            // Channels are added, not averaged: the same signal in two channels counts 3 dB louder
            // than in one.
            power[i] += v * v;
        }
    }
    return power;
}

double lufs_of(double mean_power)
{
    return mean_power > 0.0 ? -0.691 + 10.0 * std::log10(mean_power) : NO_LOUDNESS;
}

// sums[i] is the power of frames [0, i).
std::vector<double> running_sums(const std::vector<double>& power)
{
    // One entry longer than the power, so any window is a single subtraction: {1, 2, 3} gives {0,
    // 1, 3, 6}, and frames [1, 3) hold 6 - 1 = 5.
    std::vector<double> sums(power.size() + 1, 0.0);
    for (std::size_t i = 0; i < power.size(); ++i) {
        sums[i + 1] = sums[i] + power[i];
    }
    return sums;
}

// The mean power of every window of `length` frames that starts a multiple of `step`
// frames in; one window over everything when the sound is shorter than that.
std::vector<double> window_means(const std::vector<double>& sums, std::size_t length, std::size_t step)
{
    const std::size_t frames = sums.size() - 1;
    if (frames == 0) {
        return {};
    }
    if (frames < length) {
        return {sums[frames] / static_cast<double>(frames)};
    }
    std::vector<double> means;
    // Only whole windows count: 10 frames with length 4 and step 3 give starts 0, 3 and 6. The
    // step must be at least 1, or the loop would not advance.
    for (std::size_t at = 0; at + length <= frames; at += step) {
        means.push_back((sums[at + length] - sums[at]) / static_cast<double>(length));
    }
    return means;
}

std::size_t frames_of(double seconds, int rate)
{
    // Rounded, not truncated, so a product that lands just below a whole number does not lose a
    // frame.
    return static_cast<std::size_t>(std::lround(seconds * rate));
}

} // namespace

// Gated in two passes over 0.4 s blocks that start every 0.1 s: the first drops near silence, the
// second drops blocks well below the mean of the rest, so pauses don't pull the result down.
double integrated_loudness(const sound& s)
{
    const std::vector<double> blocks =
        window_means(running_sums(weighted_power(s)), frames_of(0.4, s.rate), frames_of(0.1, s.rate));
    // Averages the powers, not the decibels, of the blocks strictly above the gate; 0 means that
    // no block passed.
    const auto gated_mean = [&blocks](double gate) {
        double sum = 0.0;
        int n = 0;
        for (const double z : blocks) {
            if (lufs_of(z) > gate) {
                sum += z;
                ++n;
            }
        }
        return n > 0 ? sum / n : 0.0;
    };
    const double above_absolute = gated_mean(-70.0);
    if (above_absolute <= 0.0) {
        return NO_LOUDNESS;
    }
    // A first mean of -23 puts the gate at -33; one of -65 would put it at -75, so -70 holds. The
    // loudest block is at least as loud as the mean, so something passes.
    return lufs_of(gated_mean(std::max(-70.0, lufs_of(above_absolute) - 10.0)));
}

double loudest_window(const sound& s, double seconds)
{
    // The window slides one frame at a time, which the running sums keep cheap. The greatest power
    // is also the greatest loudness, so only that one is converted.
    const std::vector<double> means = window_means(running_sums(weighted_power(s)), frames_of(seconds, s.rate), 1);
    return means.empty() ? NO_LOUDNESS : lufs_of(*std::max_element(means.begin(), means.end()));
}

namespace {

// In place, iterative radix 2; the size is a power of two.
void fft(std::vector<std::complex<double>>& a)
{
    const std::size_t n = a.size();
    // Puts the elements in bit-reversed order, which the passes below rely on. j counts with its
    // carry running down from the top bit: for n = 8 it goes 4, 2, 6, 1, 5, 3, 7. Swapping only
    // when i < j keeps a pair from being swapped back.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(a[i], a[j]);
        }
    }
    // Each pass joins neighbouring transforms of len / 2 into ones of len. u and v are copies
    // because both results overwrite the places they came from.
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double turn = -2.0 * std::numbers::pi / static_cast<double>(len);
        const std::complex<double> step(std::cos(turn), std::sin(turn));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0, 0.0);
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = a[i + k];
                const std::complex<double> v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

std::size_t bin_of(double hz, int rate, std::size_t bins)
{
    // The frame length is recovered from the bin count: 513 bins mean 1024. Rounding up makes
    // bands that meet at a frequency share no bin: 1000 Hz at 44100 is 23.2, so bin 24 ends one
    // band and starts the next.
    const double frame = static_cast<double>((bins - 1) * 2);
    return std::min(bins, static_cast<std::size_t>(std::max(0.0, std::ceil(hz * frame / rate))));
}

} // namespace

std::vector<double> power_spectrum(const sound& s, int frame)
{
    // Must be a power of two for fft(), and at least 2 so that the half-frame hop is not zero.
    const auto n = static_cast<std::size_t>(frame);
    const auto channels = static_cast<std::size_t>(s.channels);
    const std::size_t frames = s.samples.size() / channels;
    std::vector<double> window(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Dividing by n, not n - 1, makes two windows half a frame apart add up to exactly 1, so
        // the overlapping frames weigh the sound evenly.
        window[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n));
    }
    std::vector<double> spectrum(n / 2 + 1, 0.0);
    std::vector<std::complex<double>> a(n);
    // Powers, not samples, are added across channels and frames, so opposite phases don't cancel.
    // The total grows with the sound's length, so spectra compare by shares, not by raw values.
    for (std::size_t c = 0; c < channels; ++c) {
        // A sound shorter than a frame is one frame, padded with silence.
        for (std::size_t at = 0; at == 0 || at + n <= frames; at += n / 2) {
            for (std::size_t i = 0; i < n; ++i) {
                const double v = at + i < frames ? s.samples[(at + i) * channels + c] / 32768.0 : 0.0;
                a[i] = v * window[i];
            }
            fft(a);
            for (std::size_t k = 0; k < spectrum.size(); ++k) {
                spectrum[k] += std::norm(a[k]);
            }
        }
    }
    return spectrum;
}

double energy_share(const std::vector<double>& spectrum, int rate, double from_hz, double to_hz)
{
    double total = 0.0;
    double band = 0.0;
    const std::size_t from = bin_of(from_hz, rate, spectrum.size());
    const std::size_t to = bin_of(to_hz, rate, spectrum.size());
    for (std::size_t k = 0; k < spectrum.size(); ++k) {
        total += spectrum[k];
        band += k >= from && k < to ? spectrum[k] : 0.0;
    }
    return total > 0.0 ? band / total : 0.0;
}

double strongest_frequency(const std::vector<double>& spectrum, int rate, double from_hz, double to_hz,
                           double smooth_hz)
{
    const double bin_hz = static_cast<double>(rate) / static_cast<double>((spectrum.size() - 1) * 2);
    // Bins on either side that count towards a candidate: at 44100 and 1024 a bin is 43.07 Hz, so
    // 100 Hz reaches 2 each way, 5 bins in all.
    const auto reach = static_cast<std::size_t>(smooth_hz / bin_hz);
    std::size_t best = 0;
    // Below any real sum, so even in silence the first bin of the range is taken. Ties keep the
    // lower frequency, and an empty range returns 0 Hz.
    double best_energy = -1.0;
    for (std::size_t k = bin_of(from_hz, rate, spectrum.size()); k < bin_of(to_hz, rate, spectrum.size()); ++k) {
        double sum = 0.0;
        // The test comes before the subtraction because the indices are unsigned. Neighbours
        // outside the searched range still add to the sum.
        for (std::size_t j = k > reach ? k - reach : 0; j <= k + reach && j < spectrum.size(); ++j) {
            sum += spectrum[j];
        }
        if (sum > best_energy) {
            best_energy = sum;
            best = k;
        }
    }
    return static_cast<double>(best) * bin_hz;
}

namespace {

// The mean of the 5 x 5 pixels round each pixel of one channel; the edge rows and
// columns average only what lies inside the picture.
std::vector<double> local_means(const picture& p, int channel)
{
    std::vector<double> means(static_cast<std::size_t>(p.w * p.h));
    for (int y = 0; y < p.h; ++y) {
        for (int x = 0; x < p.w; ++x) {
            int sum = 0;
            int n = 0;
            for (int v = std::max(0, y - 2); v <= std::min(p.h - 1, y + 2); ++v) {
                for (int u = std::max(0, x - 2); u <= std::min(p.w - 1, x + 2); ++u) {
                    sum += p.rgb[static_cast<std::size_t>((v * p.w + u) * 3 + channel)];
                    ++n;
                }
            }
            means[static_cast<std::size_t>(y * p.w + x)] = static_cast<double>(sum) / n;
        }
    }
    return means;
}

} // namespace

// Both pictures must have the same size. Comparing means forgives dithering: a checkerboard of 0
// and 8 against a flat 4 differs by 4 at every pixel, but by only 0.16 in a full 5 x 5 mean.
std::array<double, 4> local_mean_error(const picture& made, const picture& shown)
{
    std::array<double, 4> error{};
    for (int c = 0; c < 3; ++c) {
        const std::vector<double> a = local_means(made, c);
        const std::vector<double> b = local_means(shown, c);
        double sum = 0.0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            sum += std::fabs(a[i] - b[i]);
        }
        error[static_cast<std::size_t>(c)] = sum / static_cast<double>(a.size());
    }
    error[3] = (error[0] + error[1] + error[2]) / 3.0;
    return error;
}

double share_near_hue(const picture& p, double hue, double within)
{
    const std::vector<double> r = local_means(p, 0);
    const std::vector<double> g = local_means(p, 1);
    const std::vector<double> b = local_means(p, 2);
    std::size_t near = 0;
    for (std::size_t i = 0; i < r.size(); ++i) {
        const double top = std::max({r[i], g[i], b[i]});
        const double span = top - std::min({r[i], g[i], b[i]});
        // Nearly grey pixels have no dependable hue, and a span of 0 would divide by zero. They
        // still count in the total, so they lower the share.
        if (span < 2.0) {
            continue;
        }
        // In sixths of the circle, red at 0, green at 2, blue at 4: (200, 100, 50) gives 50 / 150,
        // or 20 degrees. (200, 50, 100) gives -20, which the next step wraps to 340.
        double h = top == r[i] ? (g[i] - b[i]) / span : (top == g[i] ? 2.0 + (b[i] - r[i]) / span : 4.0 + (r[i] - g[i]) / span);
        h = std::fmod(h * 60.0 + 360.0, 360.0);
        // The shorter way round the circle: 350 and 10 are 20 degrees apart, not 340.
        const double apart = std::min(std::fabs(h - hue), 360.0 - std::fabs(h - hue));
        near += apart <= within;
    }
    return static_cast<double>(near) / static_cast<double>(r.size());
}

int colour_count(const picture& p)
{
    std::vector<uint32_t> colours;
    for (std::size_t i = 0; i + 2 < p.rgb.size(); i += 3) {
        colours.push_back(static_cast<uint32_t>(p.rgb[i] << 16 | p.rgb[i + 1] << 8 | p.rgb[i + 2]));
    }
    // std::unique drops only equal neighbours, so the colours are sorted first. An empty picture
    // counts 0.
    std::sort(colours.begin(), colours.end());
    return static_cast<int>(std::unique(colours.begin(), colours.end()) - colours.begin());
}
