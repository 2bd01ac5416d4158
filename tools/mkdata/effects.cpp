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

// The peaks, in dB below full scale, that set the effects' loudness against each other:
// the shot under the smallest rock, the explosion the loudest of all, the game-over
// phrase half a decibel under a third of the explosion (20 log10 3 = 9.54 dB), as
// three copies of it play together. With the engine on top the sum stays unclipped.
constexpr double BULLET_PEAK_DB = -13.0;
constexpr double THRUST_PEAK_DB = -12.0;
constexpr double EXPLOSION_PEAK_DB = -3.5;
constexpr double GAMEOVER_PEAK_DB = EXPLOSION_PEAK_DB - 9.54 - 0.5;
constexpr double EXTRALIFE_PEAK_DB = -3.0;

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

// A one-pole filter's memory; lowpass() gives what passes below the corner, and
// the input less that is what passes above it.
struct one_pole {
    double coef;
    double state = 0.0;
};

double lowpass(one_pole& f, double v)
{
    f.state += (v - f.state) * f.coef;
    return f.state;
}

double highpass(one_pole& f, double v)
{
    return v - lowpass(f, v);
}

// Fades both ends, scales the peak to peak_db below full scale, rounds to 16 bits.
std::vector<int16_t> finish(signal s, double peak_db, double fade_seconds = FADE_SECONDS)
{
    const auto fade = static_cast<std::size_t>(fade_seconds * RATE);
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

// A short, light shot: a square-ish tone sweeping down from high to middle pitch. It
// is the sound heard most often, so it stays brief and under the smallest rock.
std::vector<int16_t> make_bullet()
{
    signal s = blank(0.1);
    rng r{0xB011u};
    double phase = 0.0;
    double noise = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = seconds_at(i);
        const double hz = 520.0 + 1500.0 * exp_of(-t / 0.025);
        phase += hz / RATE;
        // The first odd harmonics of a square wave, each faded out as it nears the
        // top of the band so that none folds back as a false tone.
        double tone = 0.0;
        for (int h = 1; h <= 7; h += 2) {
            tone += sine_turns(h * phase) / h * clamp01((10000.0 - h * hz) / 2000.0);
        }
        noise += (next_signed(r) - noise) * 0.6;
        const double snap = noise * exp_of(-t / 0.005);
        s[i] = tone * exp_of(-t / 0.022) * 0.8 + snap * 0.5;
    }
    return finish(s, BULLET_PEAK_DB);
}

// The rock sounds: a crumbling noise burst over a falling thump. The bigger the
// rock, the longer, the lower and the louder both are, about 2.5 dB a size.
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
    {   0.20,    3400.0,   900.0,      560.0, -7.3,    0xA571u },
    {   0.32,    2000.0,   520.0,      320.0, -5.8,    0xA572u },
    {   0.48,    1150.0,   300.0,      180.0, -2.1,    0xA573u },
    {   0.70,     620.0,   170.0,      95.0,  -2.5,    0xA574u },
};

const double GRAIN_SMOOTHING = lowpass_coef(120.0);

std::vector<int16_t> make_rock(const rock_voice& v)
{
    signal s = blank(v.seconds);
    rng r{v.seed};
    one_pole low1{lowpass_coef(v.noise_hz)};
    one_pole low2{low1.coef};
    one_pole grain{GRAIN_SMOOTHING, 1.0};
    double grain_target = 1.0;
    double phase = 0.0;
    const auto grain_len = static_cast<std::size_t>(RATE / (v.noise_hz * 0.03));
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = seconds_at(i);
        const double k = t / v.seconds;
        // Fragments: the noise level jumps at random every few milliseconds.
        if (i % grain_len == 0) {
            grain_target = 0.35 + 0.65 * next_unit(r);
        }
        // Each jump is smoothed over a couple of milliseconds, or it would click.
        const double g = lowpass(grain, grain_target);
        const double crumble = lowpass(low2, lowpass(low1, next_signed(r))) * g * exp_of(-k * 4.0);
        const double hz = v.thump_to_hz + (v.thump_from_hz - v.thump_to_hz) * exp_of(-k * 6.0);
        phase += hz / RATE;
        const double thump = sine_turns(phase) * exp_of(-k * 7.0);
        const double attack = clamp01(t / 0.003);
        s[i] = attack * (crumble * 2.2 + thump * 0.45);
    }
    return finish(s, v.peak_db);
}

// The engine: a low rumble, one second of it so that held thrust does not repeat
// itself three times a second. The game starts it again once mixer channel 0 is idle,
// so a copy follows the last after the rest of a mixer buffer in silence (up to 512
// frames): both ends swell a little to carry the ear over that gap, and fade in and
// out over only a few milliseconds.
constexpr double THRUST_SECONDS = 1.0;
constexpr double THRUST_FADE_SECONDS = 0.004;
constexpr double THRUST_SWELL_SECONDS = 0.03;
constexpr double THRUST_SWELL = 0.6;

std::vector<int16_t> make_thrust()
{
    signal s = blank(THRUST_SECONDS);
    rng r{0x7B57u};
    one_pole low1{lowpass_coef(520.0)};
    one_pole low2{low1.coef};
    one_pole deep{lowpass_coef(150.0)};
    // Below 30 Hz there is nothing to hear, and no offset either.
    one_pole floor1{lowpass_coef(30.0)};
    one_pole floor2{floor1.coef};
    const auto rumble = [&](double w) {
        return highpass(floor2, highpass(floor1, lowpass(low2, lowpass(low1, w)) + lowpass(deep, w) * 1.6));
    };
    // Warm the filters up, so the sound starts at its steady level.
    for (int i = 0; i < 8000; ++i) {
        rumble(next_signed(r));
    }
    for (double& v : s) {
        v = soft_clip(rumble(next_signed(r)) * 3.0);
    }
    // Noise this low swells and sags by itself from one hundredth of a second to the
    // next: three quarters of that is evened out, so the engine keeps one level.
    const std::size_t reach = static_cast<std::size_t>(0.01 * RATE);
    std::vector<double> sums(s.size() + 1, 0.0);
    for (std::size_t i = 0; i < s.size(); ++i) {
        sums[i + 1] = sums[i] + s[i] * s[i];
    }
    const double overall = std::sqrt(sums[s.size()] / static_cast<double>(s.size()));
    signal even(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const std::size_t from = i > reach ? i - reach : 0;
        const std::size_t to = std::min(s.size(), i + reach + 1);
        const double local = std::sqrt((sums[to] - sums[from]) / static_cast<double>(to - from));
        // The gain's three quarters power, from square roots alone: the same bits on any CPU.
        const double ratio = std::sqrt(overall / local);
        even[i] = s[i] * ratio * std::sqrt(ratio);
    }
    const double last = seconds_at(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = seconds_at(i);
        // A faint flutter, 30 times a second: whole cycles in the sound.
        const double flutter = 1.0 + 0.18 * sine_turns(t * 30.0);
        const double edge = std::min(t, last - t);
        const double swell = 1.0 + THRUST_SWELL * (1.0 - smoothstep(0.0, THRUST_SWELL_SECONDS, edge));
        even[i] *= flutter * swell;
    }
    return finish(even, THRUST_PEAK_DB, THRUST_FADE_SECONDS);
}

// A two-pole band-pass with a peak of 1 at its centre, for a rumble around a pitch.
struct resonator {
    double b0, a1, a2;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
};

resonator make_resonator(double hz, double q)
{
    const double w = hz / RATE;
    const double alpha = sine_turns(w) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    return {alpha / a0, -2.0 * cosine_turns(w) / a0, (1.0 - alpha) / a0};
}

double resonate(resonator& f, double v)
{
    const double y = f.b0 * (v - f.x2) - f.a1 * f.y1 - f.a2 * f.y2;
    f.x2 = f.x1;
    f.x1 = v;
    f.y2 = f.y1;
    f.y1 = y;
    return y;
}

// The ship breaking up: a crack, a roar that darkens and dies away over a rumble and
// a boom, and crackling debris. Its weight lies from 55 to 80 Hz, the lowest that a
// small speaker plays, and its boom is rounded off into harmonics that such a speaker
// plays too. It is the loudest effect, and dies away enough in its first half second
// that the game-over phrase can come in over it without clipping.
std::vector<int16_t> make_explosion()
{
    signal s = blank(1.2);
    rng r{0xE8B1u};
    one_pole low1{0.0};
    one_pole low2{0.0};
    one_pole floor1{lowpass_coef(55.0)};
    one_pole floor2{floor1.coef};
    resonator rumble_band = make_resonator(68.0, 2.0);
    one_pole rumble_floor{lowpass_coef(45.0)};
    // The crackle: noise kept round 3 kHz, gated into short bursts.
    resonator crackle_band = make_resonator(3000.0, 0.8);
    std::size_t burst_left = 0;
    std::size_t burst_len = 1;
    double burst_level = 0.0;
    double phase = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = seconds_at(i);
        const double white = next_signed(r);
        low1.coef = lowpass_coef(250.0 + 3500.0 * exp_of(-t / 0.12));
        low2.coef = low1.coef;
        const double roar = highpass(floor2, highpass(floor1, lowpass(low2, lowpass(low1, white)))) *
                            (0.8 * exp_of(-t / 0.12) + 0.2 * exp_of(-t / 0.4));
        const double rumble = highpass(rumble_floor, resonate(rumble_band, white)) * (0.6 * exp_of(-t / 0.2) + 0.4 * exp_of(-t / 0.45));
        const double crack = white * exp_of(-t / 0.006);
        // A burst of 2 to 6 ms starts now and then in the first 0.7 s, heard once the
        // crack has passed, less often and softer as the fire dies down.
        const double fizz = resonate(crackle_band, next_signed(r));
        const double fire = smoothstep(0.03, 0.15, t) * (1.0 - t / 0.7);
        if (burst_left == 0 && t < 0.7 && next_unit(r) < 0.004 * fire) {
            burst_len = static_cast<std::size_t>((0.002 + 0.004 * next_unit(r)) * RATE);
            burst_left = burst_len;
            burst_level = (0.4 + 0.6 * next_unit(r)) * fire;
        }
        double crackle = 0.0;
        if (burst_left > 0) {
            const double x = 1.0 - static_cast<double>(burst_left) / burst_len;
            crackle = fizz * burst_level * sine_turns(0.5 * x);
            --burst_left;
        }
        phase += (62.0 + 50.0 * exp_of(-t / 0.06)) / RATE;
        const double boom = sine_turns(phase) * exp_of(-t / 0.22);
        const double attack = clamp01(t / 0.002);
        // The bursts stay out of the rounding, which would smear them over every frequency.
        s[i] = attack * soft_clip(roar * 3.2 + rumble * 11.0 + boom * 0.8 + crack * 0.6) + crackle * 1.0;
    }
    return finish(s, EXPLOSION_PEAK_DB);
}

// Four falling notes, a semitone apart, the last one long with a slow vibrato. The
// phrase waits until the explosion, started in the same frame, has had its say; the
// game starts three copies together, and their sum reaches about the explosion's peak.
struct falling_note {
    double start;
    double seconds;
    double hz;
};

constexpr double GAMEOVER_DELAY = 0.5;

constexpr falling_note GAMEOVER_NOTES[] = {
    //  start  seconds  hz
    {   0.00,  0.42,    392.00 }, // G4
    {   0.45,  0.42,    369.99 }, // F#4
    {   0.90,  0.42,    349.23 }, // F4
    {   1.35,  0.65,    329.63 }, // E4
};

std::vector<int16_t> make_gameover()
{
    signal s = blank(GAMEOVER_DELAY + 2.0);
    constexpr int count_notes = sizeof(GAMEOVER_NOTES) / sizeof(GAMEOVER_NOTES[0]);
    for (int k = 0; k < count_notes; ++k) {
        const falling_note& n = GAMEOVER_NOTES[k];
        const bool last = k == count_notes - 1;
        double phase = 0.0;
        const auto first = static_cast<std::size_t>((GAMEOVER_DELAY + n.start) * RATE);
        const auto count = static_cast<std::size_t>(n.seconds * RATE);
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
    return finish(s, GAMEOVER_PEAK_DB);
}

// A rising chime: four bell notes of a major chord, each ringing on under the next,
// the last one left to die away by itself.
constexpr double CHIME_HZ[] = {523.25, 659.26, 783.99, 1046.50}; // C5 E5 G5 C6
constexpr double CHIME_STEP = 0.09;

std::vector<int16_t> make_extralife()
{
    signal s = blank(1.9);
    constexpr int count_notes = sizeof(CHIME_HZ) / sizeof(CHIME_HZ[0]);
    for (int k = 0; k < count_notes; ++k) {
        const bool last = k == count_notes - 1;
        const auto first = static_cast<std::size_t>(k * CHIME_STEP * RATE);
        for (std::size_t j = 0; first + j < s.size(); ++j) {
            const double t = seconds_at(j);
            const double f = CHIME_HZ[k] * t;
            // A bell: the fundamental, a softer octave and a quick metallic partial.
            const double bell = sine_turns(f) + 0.35 * sine_turns(2.0 * f) * exp_of(-t / 0.12) +
                                0.2 * sine_turns(4.2 * f) * exp_of(-t / 0.04);
            const double ring = exp_of(-t / (last ? 0.34 : 0.25)) * smoothstep(0.0, 0.004, t);
            s[first + j] += bell * ring;
        }
    }
    return finish(s, EXTRALIFE_PEAK_DB);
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
