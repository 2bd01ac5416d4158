// The nine sound effects, synthesized as mono 16-bit samples at 22050 Hz.
#include "effects.h"

#include <algorithm>
#include <cmath>

#include "synth.h"

namespace mkdata {

namespace {

constexpr double RATE = EFFECT_RATE;
// Every effect fades in and out over this long, so it starts and ends without a click.
constexpr double FADE_SECONDS = 0.006;

using signal = std::vector<double>;

signal blank(double seconds)
{
    return signal(static_cast<std::size_t>(std::floor(seconds * RATE + 0.5)), 0.0);
}

double seconds_at(std::size_t i)
{
    return static_cast<double>(i) / RATE;
}

// The coefficient of a one-pole low-pass filter with the given corner frequency.
double lowpass_coef(double hz)
{
    return 1.0 - exp_of(-2.0 * PI * hz / RATE);
}

double decibels_to_gain(double db)
{
    // 10^(db / 20) = 2^(db * log2(10) / 20)
    return exp2_of(db * 0.16609640474436813);
}

// Fades both ends, scales the peak to peak_db below full scale, rounds to 16 bits.
std::vector<int16_t> finish(signal s, double peak_db)
{
    const std::size_t fade = static_cast<std::size_t>(FADE_SECONDS * RATE);
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < fade && i < n; ++i) {
        // A raised-cosine ramp from 0, reaching 1 just after the fade.
        const double ramp = 0.5 - 0.5 * cosine_turns(0.5 * static_cast<double>(i) / fade);
        s[i] *= ramp;
        s[n - 1 - i] *= ramp;
    }
    double peak = 0.0;
    for (const double v : s) {
        peak = std::max(peak, std::fabs(v));
    }
    const double gain = peak > 0.0 ? 32767.0 * decibels_to_gain(peak_db) / peak : 0.0;
    std::vector<int16_t> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const int32_t v = round_to_int(s[i] * gain);
        out[i] = static_cast<int16_t>(v > 32767 ? 32767 : (v < -32767 ? -32767 : v));
    }
    return out;
}

// A short bright shot: a square-ish tone sweeping down from high to middle pitch.
std::vector<int16_t> make_bullet()
{
    signal s = blank(0.16);
    rng r{0xB011u};
    double phase = 0.0;
    double noise = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = seconds_at(i);
        const double hz = 480.0 + 1500.0 * exp_of(-t / 0.035);
        phase += hz / RATE;
        // The first odd harmonics of a square wave, each faded out as it nears the
        // top of the band so that none folds back as a false tone.
        double tone = 0.0;
        for (int h = 1; h <= 7; h += 2) {
            tone += sine_turns(h * phase) / h * clamp01((10000.0 - h * hz) / 2000.0);
        }
        noise += (next_signed(r) - noise) * 0.6;
        const double snap = noise * exp_of(-t / 0.006);
        s[i] = tone * exp_of(-t / 0.05) * 0.8 + snap * 0.5;
    }
    return finish(s, -5.0);
}

// The rock sounds: a crumbling noise burst over a falling thump. The bigger the
// rock, the longer and the lower both are.
struct rock_voice {
    double seconds;
    double noise_hz;
    double thump_from_hz;
    double thump_to_hz;
    double peak_db;
    uint32_t seed;
};

constexpr rock_voice ROCK_VOICES[] = {
    //  seconds  noise_hz  thump from  to     peak_db  seed
    {   0.20,    3400.0,   900.0,      560.0, -4.0,    0xA571u },
    {   0.32,    2000.0,   520.0,      320.0, -3.0,    0xA572u },
    {   0.48,    1150.0,   300.0,      180.0, -2.0,    0xA573u },
    {   0.70,     620.0,   170.0,      95.0,  -1.5,    0xA574u },
};

const double GRAIN_SMOOTHING = lowpass_coef(120.0);

std::vector<int16_t> make_rock(const rock_voice& v)
{
    signal s = blank(v.seconds);
    rng r{v.seed};
    const double a = lowpass_coef(v.noise_hz);
    double low1 = 0.0;
    double low2 = 0.0;
    double grain_target = 1.0;
    double grain = 1.0;
    double phase = 0.0;
    const std::size_t grain_len = static_cast<std::size_t>(RATE / (v.noise_hz * 0.03));
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = seconds_at(i);
        const double k = t / v.seconds;
        // Fragments: the noise level jumps at random every few milliseconds.
        if (i % grain_len == 0) {
            grain_target = 0.35 + 0.65 * next_unit(r);
        }
        // Each jump is smoothed over a couple of milliseconds, or it would click.
        grain += (grain_target - grain) * GRAIN_SMOOTHING;
        low1 += (next_signed(r) - low1) * a;
        low2 += (low1 - low2) * a;
        const double crumble = low2 * grain * exp_of(-k * 4.0);
        const double hz = v.thump_to_hz + (v.thump_from_hz - v.thump_to_hz) * exp_of(-k * 6.0);
        phase += hz / RATE;
        const double thump = sine_turns(phase) * exp_of(-k * 7.0);
        const double attack = clamp01(t / 0.003);
        s[i] = attack * (crumble * 2.2 + thump * 0.45);
    }
    return finish(s, v.peak_db);
}

// The engine: a low rumble with a steady level from end to end, so that copies
// started one after the other join into one continuous sound.
std::vector<int16_t> make_thrust()
{
    signal s = blank(0.30);
    rng r{0x7B57u};
    const double a = lowpass_coef(520.0);
    const double b = lowpass_coef(150.0);
    double low1 = 0.0;
    double low2 = 0.0;
    double deep = 0.0;
    // Warm the filters up, so the sound starts at its steady level.
    for (int i = 0; i < 4000; ++i) {
        const double w = next_signed(r);
        low1 += (w - low1) * a;
        low2 += (low1 - low2) * a;
        deep += (w - deep) * b;
    }
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = seconds_at(i);
        const double w = next_signed(r);
        low1 += (w - low1) * a;
        low2 += (low1 - low2) * a;
        deep += (w - deep) * b;
        // A faint flutter, 30 times a second: nine whole cycles in the sound.
        const double flutter = 1.0 + 0.18 * sine_turns(t * 30.0);
        s[i] = (low2 * 1.0 + deep * 1.6) * flutter;
    }
    return finish(s, -7.0);
}

// The ship breaking up: a crack, a roar that darkens and dies away, a low boom.
std::vector<int16_t> make_explosion()
{
    signal s = blank(1.05);
    rng r{0xE8B1u};
    double low1 = 0.0;
    double low2 = 0.0;
    double phase = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = seconds_at(i);
        const double a = lowpass_coef(180.0 + 4200.0 * exp_of(-t / 0.18));
        low1 += (next_signed(r) - low1) * a;
        low2 += (low1 - low2) * a;
        const double roar = low2 * (0.75 * exp_of(-t / 0.22) + 0.25 * exp_of(-t / 0.5));
        // Sparse crackles during the first half second.
        double crackle = 0.0;
        if (t < 0.5 && next_u32(r) % 500u == 0u) {
            crackle = next_signed(r) * (1.0 - t / 0.5);
        }
        phase += (34.0 + 40.0 * exp_of(-t / 0.12)) / RATE;
        const double boom = sine_turns(phase) * exp_of(-t / 0.3);
        const double attack = clamp01(t / 0.002);
        s[i] = attack * (roar * 3.0 + crackle * 0.5 + boom * 0.55);
    }
    return finish(s, -1.5);
}

// Four falling notes, a semitone apart, the last one long with a slow vibrato.
// The peak stays low: the game starts three copies of it together.
struct falling_note {
    double start;
    double seconds;
    double hz;
};

constexpr falling_note GAMEOVER_NOTES[] = {
    //  start  seconds  hz
    {   0.00,  0.42,    392.00 }, // G4
    {   0.45,  0.42,    369.99 }, // F#4
    {   0.90,  0.42,    349.23 }, // F4
    {   1.35,  0.65,    329.63 }, // E4
};

std::vector<int16_t> make_gameover()
{
    signal s = blank(2.0);
    constexpr int count_notes = sizeof(GAMEOVER_NOTES) / sizeof(GAMEOVER_NOTES[0]);
    for (int k = 0; k < count_notes; ++k) {
        const falling_note& n = GAMEOVER_NOTES[k];
        const bool last = k == count_notes - 1;
        double phase = 0.0;
        const std::size_t first = static_cast<std::size_t>(n.start * RATE);
        const std::size_t count = static_cast<std::size_t>(n.seconds * RATE);
        for (std::size_t j = 0; j < count && first + j < s.size(); ++j) {
            const double t = seconds_at(j);
            // Each note sags slightly in pitch, like a tired horn; the last one wavers.
            double hz = n.hz * (1.0 - 0.012 * t / n.seconds);
            if (last) {
                hz *= 1.0 + 0.012 * sine_turns(t * 5.0) * smoothstep(0.05, 0.3, t);
            }
            phase += hz / RATE;
            double tone = 0.0;
            for (int h = 1; h <= 6; ++h) {
                tone += sine_turns(h * phase) / (h * h * 0.6 + 0.4);
            }
            const double attack = smoothstep(0.0, 0.03, t);
            const double release = 1.0 - smoothstep(n.seconds - (last ? 0.4 : 0.06), n.seconds, t);
            s[first + j] += tone * attack * release;
        }
    }
    return finish(s, -10.5);
}

// A rising chime: four bell notes of a major chord, each ringing on under the next.
constexpr double CHIME_HZ[] = {523.25, 659.26, 783.99, 1046.50}; // C5 E5 G5 C6
constexpr double CHIME_STEP = 0.09;

std::vector<int16_t> make_extralife()
{
    signal s = blank(0.95);
    constexpr int count_notes = sizeof(CHIME_HZ) / sizeof(CHIME_HZ[0]);
    for (int k = 0; k < count_notes; ++k) {
        const bool last = k == count_notes - 1;
        const std::size_t first = static_cast<std::size_t>(k * CHIME_STEP * RATE);
        for (std::size_t j = 0; first + j < s.size(); ++j) {
            const double t = seconds_at(j);
            const double f = CHIME_HZ[k] * t;
            // A bell: the fundamental, a softer octave and a quick metallic partial.
            const double bell = sine_turns(f) + 0.35 * sine_turns(2.0 * f) * exp_of(-t / 0.12) +
                                0.2 * sine_turns(4.2 * f) * exp_of(-t / 0.04);
            const double ring = exp_of(-t / (last ? 0.3 : 0.2)) * smoothstep(0.0, 0.004, t);
            s[first + j] += bell * ring;
        }
    }
    return finish(s, -3.0);
}

} // namespace

std::vector<int16_t> make_effect(int index)
{
    switch (index) {
    case 0:
        return make_bullet();
    case 1:
    case 2:
    case 3:
    case 4:
        return make_rock(ROCK_VOICES[index - 1]);
    case 5:
        return make_thrust();
    case 6:
        return make_explosion();
    case 7:
        return make_gameover();
    default:
        return make_extralife();
    }
}

} // namespace mkdata
