// The music's instruments: a pad, a bass, keys and an arpeggio voice, each looping whole
// periods, and four drums.
#include "instruments.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "synth.h"

namespace mkdata {

namespace {

// A tonal sample holds whole periods of PERIOD samples; played as C-4 at its C2SPD
// it sounds at middle C.
constexpr double MIDDLE_C_HZ = 261.6255653;
constexpr double DRUM_RATE = 22050.0;

uint32_t tonal_c2spd(int period)
{
    return static_cast<uint32_t>(round_to_int(MIDDLE_C_HZ * period));
}

std::vector<int16_t> to_pcm(const std::vector<double>& s)
{
    double peak = 0.0;
    for (const double v : s) {
        peak = std::max(peak, std::fabs(v));
    }
    std::vector<int16_t> out(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        out[i] = static_cast<int16_t>(round_to_int(s[i] * 29000.0 / peak));
    }
    return out;
}

// (exp(-k x) - exp(-k)) / (1 - exp(-k)): falls from 1 at x = 0 to exactly 0 at x = 1.
double decay_shape(double x, double k)
{
    const double end = exp_of(-k);
    return (exp_of(-k * x) - end) / (1.0 - end);
}

// A warm pad: three soft sawtooth voices, detuned by one cycle per loop each, so the
// loop of LOOP samples holds whole cycles of all three and joins without a seam.
instrument make_pad()
{
    constexpr int period = 64;
    constexpr int cycles = 256;
    constexpr std::size_t loop = period * cycles;
    constexpr std::size_t attack = 2048;
    std::vector<double> s(attack + loop);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double x = static_cast<double>(i % loop) / loop;
        double v = 0.0;
        for (int voice = -1; voice <= 1; ++voice) {
            const double turns = x * (cycles + voice);
            for (int h = 1; h <= 8; ++h) {
                v += sine_turns(h * turns + voice * 0.3) * exp_of(-h * 0.45) / h;
            }
        }
        const double rise = i < attack ? smoothstep(0.0, 1.0, static_cast<double>(i) / attack) : 1.0;
        s[i] = v * rise;
    }
    return {"Pad", to_pcm(s), static_cast<uint32_t>(attack), 24, tonal_c2spd(period)};
}

// Harmonic amplitudes at the strike and once settled, for the two plucked instruments.
struct partial {
    int harmonic;
    double strike;
    double settled;
    double decay; // steepness of the fall from strike to settled
};

// Decays from the strike to a settled tone over DECAY samples, then loops whole periods.
std::vector<double> plucked(std::span<const partial> partials, int period, std::size_t decay,
                            double settled_level, std::size_t attack)
{
    const std::size_t loop = static_cast<std::size_t>(period) * 16;
    std::vector<double> s(decay + loop);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double x = std::min(1.0, static_cast<double>(i) / decay);
        const double turns = static_cast<double>(i % static_cast<std::size_t>(period)) / period;
        double v = 0.0;
        for (const partial& q : partials) {
            const double amp = q.settled + (q.strike - q.settled) * decay_shape(x, q.decay);
            v += sine_turns(q.harmonic * turns) * amp;
        }
        const double level = settled_level + (1.0 - settled_level) * decay_shape(x, 3.0);
        const double rise = clamp01(static_cast<double>(i) / attack);
        s[i] = v * level * rise;
    }
    return s;
}

// A bass with its harmonics kept up: a small speaker plays little of the fundamental,
// and the ear hears the note from the partials above it.
constexpr partial BASS_PARTIALS[] = {
    //  harmonic  strike  settled  decay
    {   1,        1.00,   1.00,    1.0 },
    {   2,        0.75,   0.50,    3.0 },
    {   3,        0.55,   0.32,    4.0 },
    {   4,        0.42,   0.20,    4.0 },
    {   5,        0.32,   0.12,    5.0 },
    {   6,        0.24,   0.07,    5.0 },
    {   7,        0.16,   0.04,    6.0 },
    {   8,        0.11,   0.02,    6.0 },
};

instrument make_bass()
{
    constexpr int period = 64;
    constexpr std::size_t decay = 4096;
    const auto s = plucked(BASS_PARTIALS, period, decay, 0.5, 48);
    return {"Bass", to_pcm(s), static_cast<uint32_t>(decay), 46, tonal_c2spd(period)};
}

// An electric piano with a bright strike: a round fundamental, fading overtones up to
// the eighth, and a brief tine. Played no higher than C-6, its top partial stays
// under the mixer's half rate.
constexpr partial KEYS_PARTIALS[] = {
    //  harmonic  strike  settled  decay
    {   1,        1.00,   1.00,    1.0 },
    {   2,        0.60,   0.28,    3.0 },
    {   3,        0.42,   0.14,    4.0 },
    {   4,        0.30,   0.08,    5.0 },
    {   5,        0.20,   0.05,    6.0 },
    {   6,        0.13,   0.03,    7.0 },
    {   7,        0.10,   0.00,   30.0 },
    {   8,        0.08,   0.02,    8.0 },
};

instrument make_keys()
{
    constexpr int period = 64;
    constexpr std::size_t decay = 16384;
    const auto s = plucked(KEYS_PARTIALS, period, decay, 0.25, 24);
    return {"Keys", to_pcm(s), static_cast<uint32_t>(decay), 38, tonal_c2spd(period)};
}

// A plucked square for the running arpeggios: odd harmonics, a quick fall to a quiet
// tone, so that notes struck on every row stay apart.
constexpr partial ARP_PARTIALS[] = {
    //  harmonic  strike  settled  decay
    {   1,        1.00,   1.00,    1.0 },
    {   3,        0.45,   0.25,    4.0 },
    {   5,        0.30,   0.12,    5.0 },
    {   7,        0.20,   0.06,    6.0 },
    {   9,        0.12,   0.03,    7.0 },
};

instrument make_arp()
{
    constexpr int period = 32;
    constexpr std::size_t decay = 3072;
    const auto s = plucked(ARP_PARTIALS, period, decay, 0.12, 16);
    return {"Arp", to_pcm(s), static_cast<uint32_t>(decay), 32, tonal_c2spd(period)};
}

std::vector<double> drum(double seconds)
{
    return std::vector<double>(static_cast<std::size_t>(seconds * DRUM_RATE));
}

// Fades the last few milliseconds of a drum so it ends on silence.
void end_softly(std::vector<double>& s)
{
    const std::size_t fade = 66;
    for (std::size_t i = 0; i < fade; ++i) {
        s[s.size() - 1 - i] *= static_cast<double>(i) / fade;
    }
}

instrument make_hat()
{
    auto s = drum(0.08);
    rng r{0x4A7u};
    double low = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / DRUM_RATE;
        const double w = next_signed(r);
        low += (w - low) * 0.35;
        // What the low-pass removes is the bright part: a crisp, high tick.
        s[i] = (w - low) * exp_of(-t / 0.02) * clamp01(t / 0.0005);
    }
    end_softly(s);
    return {"Hat", to_pcm(s), static_cast<uint32_t>(s.size()), 32, static_cast<uint32_t>(DRUM_RATE)};
}

// A kick that a small speaker still plays: a falling sine with a knock of harmonics
// round 150 Hz and a click at the strike.
instrument make_kick()
{
    auto s = drum(0.3);
    rng r{0x41C4u};
    double phase = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / DRUM_RATE;
        phase += (55.0 + 110.0 * exp_of(-t / 0.025)) / DRUM_RATE;
        const double body = sine_turns(phase) + 0.45 * sine_turns(2.0 * phase) * exp_of(-t / 0.05) +
                            0.25 * sine_turns(3.0 * phase) * exp_of(-t / 0.03);
        const double click = next_signed(r) * exp_of(-t / 0.002);
        // Rounded off, the body keeps its punch for longer at the same peak.
        const double level = exp_of(-t / 0.09) * 1.6;
        s[i] = (soft_clip(body * level) + click * 0.4) * clamp01(t / 0.0007);
    }
    end_softly(s);
    return {"Kick", to_pcm(s), static_cast<uint32_t>(s.size()), 64, static_cast<uint32_t>(DRUM_RATE)};
}

// A brushed snare: a breath of band-limited noise over a short low tone.
instrument make_brush()
{
    auto s = drum(0.2);
    rng r{0xB005u};
    double low1 = 0.0;
    double low2 = 0.0;
    double phase = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / DRUM_RATE;
        low1 += (next_signed(r) - low1) * 0.5;
        low2 += (low1 - low2) * 0.5;
        phase += 185.0 / DRUM_RATE;
        const double noise = (low1 - low2 * 0.8) * exp_of(-t / 0.05);
        const double tone = sine_turns(phase) * exp_of(-t / 0.025);
        s[i] = (noise * 1.6 + tone * 0.5) * clamp01(t / 0.002);
    }
    end_softly(s);
    return {"Brush", to_pcm(s), static_cast<uint32_t>(s.size()), 40, static_cast<uint32_t>(DRUM_RATE)};
}

// A snare with snap: two short tones of the shell under bright noise that rings on.
instrument make_snare()
{
    auto s = drum(0.26);
    rng r{0x5AA3u};
    double low = 0.0;
    double phase1 = 0.0;
    double phase2 = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / DRUM_RATE;
        const double w = next_signed(r);
        low += (w - low) * 0.25;
        phase1 += 190.0 / DRUM_RATE;
        phase2 += 330.0 / DRUM_RATE;
        const double shell = (sine_turns(phase1) + 0.6 * sine_turns(phase2)) * exp_of(-t / 0.03);
        const double wires = ((w - low) * 0.8 + low * 0.6) * exp_of(-t / 0.07);
        s[i] = (shell * 0.7 + wires * 1.4) * clamp01(t / 0.0008);
    }
    end_softly(s);
    return {"Snare", to_pcm(s), static_cast<uint32_t>(s.size()), 48, static_cast<uint32_t>(DRUM_RATE)};
}

} // namespace

std::array<instrument, NUM_INSTRUMENTS> make_instruments()
{
    return {make_pad(), make_bass(), make_keys(), make_hat(), make_kick(), make_brush(), make_snare(), make_arp()};
}

} // namespace mkdata
