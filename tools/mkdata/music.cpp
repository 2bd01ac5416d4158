// The game's music: a ScreamTracker 3 module composed and synthesized here.
#include "music.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "synth.h"

namespace mkdata {

namespace {

// ---- Instruments ----------------------------------------------------------------

// A tonal sample holds whole periods of PERIOD samples; played as C-4 at its C2SPD
// it sounds at middle C.
constexpr double MIDDLE_C_HZ = 261.6255653;
constexpr double DRUM_RATE = 22050.0;

struct instrument {
    const char* name;
    std::vector<int16_t> data;
    uint32_t loop_start; // equal to the length when the sample does not loop
    uint8_t volume;
    uint32_t c2spd;
};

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

// Instrument numbers as the patterns use them (S3M counts from 1).
enum : uint8_t {
    INS_PAD = 1,
    INS_BASS,
    INS_KEYS,
    INS_HAT,
    INS_KICK,
    INS_BRUSH,
    INS_SNARE,
    INS_ARP,
    NUM_INSTRUMENTS = 8
};

// ---- The composition --------------------------------------------------------------

// Channels and where they sit in the stereo field (0 left, 15 right).
enum : int {
    CH_BASS,
    CH_PAD1,
    CH_PAD2,
    CH_PAD3,
    CH_LEAD,
    CH_ECHO,
    CH_ARP,
    CH_HAT,
    CH_KICK,
    CH_SNARE,
    NUM_CHANNELS
};
constexpr uint8_t CHANNEL_SETTING[NUM_CHANNELS] = {0, 8, 1, 9, 2, 10, 3, 11, 4, 12};
constexpr uint8_t CHANNEL_PAN[NUM_CHANNELS] = {7, 3, 8, 12, 6, 11, 4, 10, 7, 8};

constexpr int ROWS = 64;
constexpr int ROWS_PER_BAR = 16;
constexpr int BARS_PER_PATTERN = ROWS / ROWS_PER_BAR;
constexpr int NUM_PATTERNS = 16;
constexpr int SONG_ROWS = ROWS * NUM_PATTERNS;
constexpr int SPEED = 6;
constexpr int TEMPO = 112; // 6 ticks at 112 BPM: 0.134 s a row, 8.6 s a pattern

constexpr uint8_t NO_NOTE = 255;
constexpr uint8_t NOTE_CUT = 254;
constexpr uint8_t NO_VOLUME = 255;
constexpr uint8_t CMD_JUMP = 2;         // B: jump to an order
constexpr uint8_t CMD_VOLUME_SLIDE = 4; // D

struct cell {
    uint8_t note = NO_NOTE;
    uint8_t instrument = 0;
    uint8_t volume = NO_VOLUME;
    uint8_t command = 0;
    uint8_t info = 0;
};

using song_grid = std::array<std::array<cell, NUM_CHANNELS>, SONG_ROWS>;

// Notes are counted in semitones from C-0; C-4 is 48, middle C.
constexpr int note_number(int octave, int semitone)
{
    return octave * 12 + semitone;
}

constexpr uint8_t note_byte(int n)
{
    return static_cast<uint8_t>((n / 12) << 4 | (n % 12));
}

enum semitone : int { C, Cs, D, Ds, E, F, Fs, G, Gs, A, As, B };

struct chord {
    int bass;
    int pad[3];
};

constexpr chord AM7   = {note_number(2, A), {note_number(3, G),  note_number(4, C), note_number(4, E)}};
constexpr chord FMAJ7 = {note_number(2, F), {note_number(3, A),  note_number(4, C), note_number(4, E)}};
constexpr chord CMAJ  = {note_number(3, C), {note_number(3, G),  note_number(4, C), note_number(4, E)}};
constexpr chord GMAJ  = {note_number(2, G), {note_number(3, G),  note_number(3, B), note_number(4, D)}};
constexpr chord DM7   = {note_number(3, D), {note_number(3, A),  note_number(4, C), note_number(4, F)}};
constexpr chord EMAJ  = {note_number(2, E), {note_number(3, Gs), note_number(3, B), note_number(4, E)}};
constexpr chord ESUS4 = {note_number(2, E), {note_number(3, A),  note_number(3, B), note_number(4, E)}};
constexpr chord EM7   = {note_number(2, E), {note_number(3, G),  note_number(3, B), note_number(4, E)}};
constexpr chord CMAJ7 = {note_number(3, C), {note_number(3, G),  note_number(3, B), note_number(4, E)}};
constexpr chord AMIN  = {note_number(2, A), {note_number(3, A),  note_number(4, C), note_number(4, E)}};

enum hats_style { HATS_NONE, HATS_OFFBEATS, HATS_EIGHTHS, HATS_SIXTEENTHS };
// Kick and snare: none; the first beat only; the first and third beats; those with a
// brush on the second and fourth; a backbeat with the snare on two and four and a kick
// pushing the fourth; the kick on every beat under that snare.
enum drums_style { DRUMS_NONE, DRUMS_DOWNBEAT, DRUMS_KICK, DRUMS_BRUSH, DRUMS_BACKBEAT, DRUMS_DRIVE };
enum bass_style { BASS_NONE, BASS_WHOLE, BASS_WALK, BASS_EIGHTHS };
enum arp_style { ARP_NONE, ARP_SIXTEENTHS };
// How loud the tonal parts play: the interlude's drop, the usual, the closing's swell.
enum dynamics { DYN_DROP, DYN_USUAL, DYN_FULL };

// One pattern of the song: four bars, a chord each, the lead line in tracker notation
// (a note such as "C#5" on a row, "..." for nothing, "^^^" to stop the note); a fill
// of snare strokes at its very end leads into the next.
struct section {
    chord chords[BARS_PER_PATTERN];
    hats_style hats;
    drums_style drums;
    bass_style bass;
    arp_style arp;
    dynamics level;
    bool fill;
    const char* lead[BARS_PER_PATTERN];
};

// The themes that come back at the close.
constexpr const char* THEME_A[BARS_PER_PATTERN] = {
    "E-5 ... ... ... A-5 ... G-5 ... E-5 ... ... ... C-5 ... D-5 ...",
    "C-5 ... ... ... ... ... ... ... A-4 ... ... ... C-5 ... ... ...",
    "G-4 ... ... ... C-5 ... ... ... E-5 ... ... ... G-5 ... ... ...",
    "D-5 ... ... ... ... ... ... ... ... ... B-4 ... D-5 ... ... ...",
};
constexpr const char* THEME_B[BARS_PER_PATTERN] = {
    "E-5 ... ... ... G-5 ... E-5 ... D-5 ... ... ... C-5 ... ... ...",
    "A-4 ... ... ... ... ... ... ... C-5 ... ... ... F-5 ... ... ...",
    "E-5 ... ... ... D-5 ... ... ... C-5 ... ... ... A-4 ... ... ...",
    "G#4 ... ... ... ... ... ... ... B-4 ... ... ... ... ... ^^^ ...",
};
constexpr const char* TURN[BARS_PER_PATTERN] = {
    "A-4 ... ... ... C-5 ... ... ... F-5 ... ... ... E-5 ... ... ...",
    "D-5 ... ... ... ... ... ... ... B-4 ... ... ... G-4 ... ... ...",
    "A-4 ... ... ... ... ... ... ... B-4 ... ... ... ... ... ... ...",
    "G#4 ... ... ... ... ... ... ... B-4 ... ... ... ^^^ ... ... ...",
};

// The song, in A minor. The first half: two statements of the theme, a bridge, the
// theme again, a quiet interlude and a turn. The second half: a brighter section in
// the relative major with running arpeggios, a breakdown, the theme over everything,
// and the turn that leads back into the first bar.
constexpr section SONG[NUM_PATTERNS] = {
    {{AM7, FMAJ7, CMAJ, GMAJ}, HATS_OFFBEATS, DRUMS_DOWNBEAT, BASS_WALK, ARP_NONE, DYN_USUAL, false, {
        "E-5 ... ... ... ... ... D-5 ... C-5 ... ... ... A-4 ... ... ...",
        "C-5 ... ... ... ... ... ... ... ... ... A-4 ... C-5 ... ... ...",
        "G-4 ... ... ... ... ... ... ... C-5 ... ... ... E-5 ... ... ...",
        "D-5 ... ... ... ... ... ... ... ... ... ... ... B-4 ... ... ...",
    }},
    {{AM7, FMAJ7, DM7, EMAJ}, HATS_EIGHTHS, DRUMS_KICK, BASS_WALK, ARP_NONE, DYN_USUAL, false, {
        "E-5 ... ... ... G-5 ... E-5 ... D-5 ... ... ... C-5 ... ... ...",
        "A-4 ... ... ... ... ... ... ... C-5 ... ... ... D-5 ... ... ...",
        "F-5 ... ... ... E-5 ... D-5 ... C-5 ... ... ... A-4 ... ... ...",
        "B-4 ... ... ... ... ... ... ... G#4 ... ... ... ... ... ^^^ ...",
    }},
    {{FMAJ7, GMAJ, EM7, AM7}, HATS_EIGHTHS, DRUMS_BRUSH, BASS_WALK, ARP_NONE, DYN_USUAL, false, {
        "A-4 ... ... ... C-5 ... ... ... E-5 ... ... ... ... ... ... ...",
        "D-5 ... ... ... ... ... ... ... B-4 ... ... ... D-5 ... ... ...",
        "E-5 ... ... ... ... ... D-5 ... B-4 ... ... ... ... ... ... ...",
        "C-5 ... ... ... A-4 ... ... ... ... ... ... ... ... ... ^^^ ...",
    }},
    {{DM7, GMAJ, CMAJ7, EMAJ}, HATS_EIGHTHS, DRUMS_BACKBEAT, BASS_WALK, ARP_NONE, DYN_USUAL, false, {
        "F-5 ... ... ... E-5 ... ... ... D-5 ... C-5 ... A-4 ... ... ...",
        "B-4 ... ... ... ... ... ... ... D-5 ... ... ... G-5 ... ... ...",
        "E-5 ... ... ... ... ... ... ... G-5 ... ... ... E-5 ... ... ...",
        "B-4 ... ... ... ... ... ... ... G#4 ... ... ... B-4 ... ... ...",
    }},
    {{AM7, FMAJ7, CMAJ, GMAJ}, HATS_EIGHTHS, DRUMS_BACKBEAT, BASS_EIGHTHS, ARP_NONE, DYN_USUAL, false,
     {THEME_A[0], THEME_A[1], THEME_A[2], THEME_A[3]}},
    {{AM7, FMAJ7, DM7, EMAJ}, HATS_EIGHTHS, DRUMS_BACKBEAT, BASS_EIGHTHS, ARP_NONE, DYN_USUAL, false,
     {THEME_B[0], THEME_B[1], THEME_B[2], THEME_B[3]}},
    {{FMAJ7, EM7, DM7, CMAJ7}, HATS_NONE, DRUMS_NONE, BASS_WHOLE, ARP_NONE, DYN_DROP, false, {
        "C-5 ... ... ... ... ... ... ... ... ... ... ... ... ... ... ...",
        "B-4 ... ... ... ... ... ... ... G-4 ... ... ... ... ... ... ...",
        "A-4 ... ... ... ... ... ... ... C-5 ... ... ... ... ... ... ...",
        "B-4 ... ... ... ... ... ... ... G-4 ... ... ... ... ... ... ...",
    }},
    {{FMAJ7, GMAJ, ESUS4, EMAJ}, HATS_EIGHTHS, DRUMS_KICK, BASS_WALK, ARP_NONE, DYN_USUAL, true,
     {TURN[0], TURN[1], TURN[2], TURN[3]}},
    {{FMAJ7, GMAJ, EM7, AMIN}, HATS_SIXTEENTHS, DRUMS_BACKBEAT, BASS_EIGHTHS, ARP_SIXTEENTHS, DYN_USUAL, false, {
        "A-5 ... ... ... G-5 ... E-5 ... F-5 ... ... ... E-5 ... C-5 ...",
        "D-5 ... ... ... ... ... B-4 ... D-5 ... G-5 ... ... ... F-5 ...",
        "E-5 ... ... ... G-5 ... B-5 ... ... ... A-5 ... G-5 ... ... ...",
        "A-5 ... ... ... ... ... ... ... E-5 ... ... ... ^^^ ... ... ...",
    }},
    {{DM7, GMAJ, CMAJ7, FMAJ7}, HATS_SIXTEENTHS, DRUMS_BACKBEAT, BASS_EIGHTHS, ARP_SIXTEENTHS, DYN_USUAL, false, {
        "F-5 ... ... ... A-5 ... ... ... C-6 ... A-5 ... F-5 ... ... ...",
        "G-5 ... ... ... ... ... D-5 ... B-4 ... ... ... D-5 ... ... ...",
        "E-5 ... ... ... G-5 ... B-5 ... ... ... G-5 ... E-5 ... ... ...",
        "A-5 ... ... ... ... ... ... ... G-5 ... F-5 ... E-5 ... ... ...",
    }},
    {{FMAJ7, GMAJ, EM7, AMIN}, HATS_SIXTEENTHS, DRUMS_DRIVE, BASS_EIGHTHS, ARP_SIXTEENTHS, DYN_USUAL, false, {
        "A-5 ... C-6 ... A-5 ... G-5 ... F-5 ... E-5 ... F-5 ... A-5 ...",
        "G-5 ... ... ... D-5 ... ... ... B-4 ... D-5 ... G-5 ... ... ...",
        "B-5 ... ... ... A-5 ... G-5 ... E-5 ... ... ... D-5 ... ... ...",
        "E-5 ... ... ... ... ... ... ... A-4 ... C-5 ... E-5 ... ... ...",
    }},
    {{DM7, GMAJ, ESUS4, EMAJ}, HATS_SIXTEENTHS, DRUMS_DRIVE, BASS_EIGHTHS, ARP_SIXTEENTHS, DYN_USUAL, true, {
        "F-5 ... ... ... E-5 ... D-5 ... C-5 ... ... ... D-5 ... F-5 ...",
        "G-5 ... ... ... ... ... F-5 ... D-5 ... ... ... B-4 ... ... ...",
        "A-5 ... ... ... ... ... ... ... B-5 ... ... ... A-5 ... ... ...",
        "G#5 ... ... ... ... ... ... ... B-5 ... ... ... ^^^ ... ... ...",
    }},
    {{AMIN, FMAJ7, CMAJ, GMAJ}, HATS_OFFBEATS, DRUMS_DOWNBEAT, BASS_WHOLE, ARP_SIXTEENTHS, DYN_DROP, false, {
        "E-5 ... ... ... ... ... ... ... ... ... ... ... ... ... ... ...",
        "... ... ... ... ... ... ... ... C-5 ... ... ... ... ... ... ...",
        "G-4 ... ... ... ... ... ... ... ... ... ... ... ... ... ... ...",
        "... ... ... ... ... ... ... ... B-4 ... ... ... D-5 ... ... ...",
    }},
    {{AM7, FMAJ7, CMAJ, GMAJ}, HATS_SIXTEENTHS, DRUMS_DRIVE, BASS_EIGHTHS, ARP_SIXTEENTHS, DYN_FULL, false,
     {THEME_A[0], THEME_A[1], THEME_A[2], THEME_A[3]}},
    {{AM7, FMAJ7, DM7, EMAJ}, HATS_SIXTEENTHS, DRUMS_DRIVE, BASS_EIGHTHS, ARP_SIXTEENTHS, DYN_FULL, false,
     {THEME_B[0], THEME_B[1], THEME_B[2], THEME_B[3]}},
    {{FMAJ7, GMAJ, ESUS4, EMAJ}, HATS_EIGHTHS, DRUMS_BACKBEAT, BASS_WALK, ARP_NONE, DYN_FULL, true,
     {TURN[0], TURN[1], TURN[2], TURN[3]}},
};

// Levels of the parts, 0-64, for each of the dynamics: the drums stand well forward.
struct part_levels {
    uint8_t pad, bass, lead, echo, arp;
};
constexpr part_levels LEVELS[] = {
    //  pad  bass  lead  echo  arp
    {   12,  26,   30,   11,   16 }, // DYN_DROP
    {   18,  44,   46,   17,   22 }, // DYN_USUAL
    {   22,  50,   54,   20,   28 }, // DYN_FULL
};
constexpr uint8_t VOL_HAT_ON = 40;
constexpr uint8_t VOL_HAT_OFF = 58;
constexpr uint8_t VOL_HAT_GHOST = 26;
constexpr uint8_t VOL_KICK = 64;
// Under the snare the kick plays softer: the two together would peak too high.
constexpr uint8_t VOL_KICK_UNDER_SNARE = 40;
constexpr uint8_t VOL_SNARE = 64;
constexpr uint8_t VOL_BRUSH = 52;
// The echo repeats the lead three rows later, at the other side.
constexpr int ECHO_ROWS = 3;
// A slide of 5 a tick over the row's last five ticks takes a pad voice from its
// level to silence before its next note, so chord changes do not click.
constexpr uint8_t RELEASE_SLIDE = 0x05;

void set_note(cell& c, int note, uint8_t instrument, uint8_t volume)
{
    c.note = note_byte(note);
    c.instrument = instrument;
    c.volume = volume;
}

void set_release(cell& c)
{
    c.command = CMD_VOLUME_SLIDE;
    c.info = RELEASE_SLIDE;
}

// Reads one lead cell such as "C#5", "...", or "^^^".
cell parse_lead(const char* text, uint8_t volume)
{
    cell c;
    if (text[0] == '^') {
        c.note = NOTE_CUT;
        return c;
    }
    if (text[0] == '.') {
        return c;
    }
    constexpr int letter_semitones[] = {A, B, C, D, E, F, G};
    int semitone = letter_semitones[text[0] - 'A'];
    if (text[1] == '#') {
        ++semitone;
    }
    set_note(c, note_number(text[2] - '0', semitone), INS_KEYS, volume);
    return c;
}

void compose_lead(song_grid& song, int first_row, const char* bar, const part_levels& level)
{
    for (int i = 0; i < ROWS_PER_BAR; ++i) {
        const cell lead = parse_lead(bar + i * 4, level.lead);
        song[first_row + i][CH_LEAD] = lead;
        if (lead.note == NO_NOTE) {
            continue;
        }
        cell echo = lead;
        if (echo.volume != NO_VOLUME) {
            echo.volume = level.echo;
        }
        const int echo_row = first_row + i + ECHO_ROWS;
        if (echo_row < SONG_ROWS) {
            song[echo_row][CH_ECHO] = echo;
        }
    }
}

void compose_drums(song_grid& song, int first_row, const section& s, bool last_bar)
{
    constexpr int drum_note = note_number(4, C);
    for (int step = 0; step < ROWS_PER_BAR; ++step) {
        const int row = first_row + step;
        const int beat = step / 4;
        const int in_beat = step % 4;
        // Hats: the off-beat eighths loudest, the on-beat ones softer, sixteenths as ghosts.
        uint8_t hat = 0;
        if (in_beat == 2 && s.hats != HATS_NONE) {
            hat = VOL_HAT_OFF;
        } else if (in_beat == 0 && (s.hats == HATS_EIGHTHS || s.hats == HATS_SIXTEENTHS)) {
            hat = VOL_HAT_ON;
        } else if (in_beat % 2 == 1 && s.hats == HATS_SIXTEENTHS) {
            hat = VOL_HAT_GHOST;
        }
        if (hat != 0) {
            set_note(song[row][CH_HAT], drum_note, INS_HAT, hat);
        }
        if (s.fill && last_bar && step >= 12) {
            // A run of snare strokes on the last four sixteenths, rising.
            set_note(song[row][CH_SNARE], drum_note, INS_SNARE, static_cast<uint8_t>(VOL_SNARE - 12 + 4 * in_beat));
            continue;
        }
        bool kick = false;
        uint8_t snare_instrument = 0;
        switch (s.drums) {
        case DRUMS_NONE:
            break;
        case DRUMS_DOWNBEAT:
            kick = step == 0;
            break;
        case DRUMS_KICK:
            kick = in_beat == 0 && beat % 2 == 0;
            break;
        case DRUMS_BRUSH:
            kick = in_beat == 0 && beat % 2 == 0;
            snare_instrument = in_beat == 0 && beat % 2 == 1 ? INS_BRUSH : 0;
            break;
        case DRUMS_BACKBEAT:
            kick = (in_beat == 0 && beat % 2 == 0) || step == 10;
            snare_instrument = in_beat == 0 && beat % 2 == 1 ? INS_SNARE : 0;
            break;
        case DRUMS_DRIVE:
            kick = in_beat == 0;
            snare_instrument = in_beat == 0 && beat % 2 == 1 ? INS_SNARE : 0;
            break;
        }
        if (kick) {
            set_note(song[row][CH_KICK], drum_note, INS_KICK, snare_instrument == INS_SNARE ? VOL_KICK_UNDER_SNARE : VOL_KICK);
        }
        if (snare_instrument != 0) {
            set_note(song[row][CH_SNARE], drum_note, snare_instrument,
                     snare_instrument == INS_SNARE ? VOL_SNARE : VOL_BRUSH);
        }
    }
}

void compose_bass(song_grid& song, int first_row, const section& s, int root, const part_levels& level)
{
    const auto soft = static_cast<uint8_t>(level.bass * 2 / 3);
    switch (s.bass) {
    case BASS_NONE:
        break;
    case BASS_WHOLE:
        set_note(song[first_row][CH_BASS], root, INS_BASS, level.bass);
        break;
    case BASS_WALK:
        set_note(song[first_row][CH_BASS], root, INS_BASS, level.bass);
        set_note(song[first_row + 10][CH_BASS], root, INS_BASS, soft);
        set_note(song[first_row + 12][CH_BASS], root + 7, INS_BASS, soft);
        break;
    case BASS_EIGHTHS:
        // Eighths that bounce between the root and its octave.
        for (int step = 0; step < ROWS_PER_BAR; step += 2) {
            const bool up = step % 4 == 2;
            set_note(song[first_row + step][CH_BASS], up ? root + 12 : root, INS_BASS, up ? soft : level.bass);
        }
        break;
    }
}

// The chord's tones an octave above the pad, up and down again, one a row.
void compose_arp(song_grid& song, int first_row, const section& s, const chord& ch, const part_levels& level)
{
    if (s.arp == ARP_NONE) {
        return;
    }
    const int tones[4] = {ch.pad[0] + 12, ch.pad[1] + 12, ch.pad[2] + 12, ch.pad[1] + 12};
    for (int step = 0; step < ROWS_PER_BAR; ++step) {
        const uint8_t volume = step % 4 == 0 ? level.arp : static_cast<uint8_t>(level.arp * 3 / 4);
        set_note(song[first_row + step][CH_ARP], tones[step % 4], INS_ARP, volume);
    }
}

song_grid compose()
{
    song_grid song{};
    // The pad voices start fresh at the top of the song: it loops back there.
    int sounding[3] = {-1, -1, -1};
    int sounding_volume = -1;
    for (int p = 0; p < NUM_PATTERNS; ++p) {
        const section& s = SONG[p];
        const part_levels& level = LEVELS[s.level];
        for (int bar = 0; bar < BARS_PER_PATTERN; ++bar) {
            const int first_row = p * ROWS + bar * ROWS_PER_BAR;
            const chord& ch = s.chords[bar];
            for (int v = 0; v < 3; ++v) {
                if (ch.pad[v] == sounding[v] && level.pad == sounding_volume) {
                    continue;
                }
                // Only voices that move, or change their level, are struck again; the
                // others sustain. Each is released just before, the first ones at the
                // song's end, where it comes round to the top.
                set_note(song[first_row][CH_PAD1 + v], ch.pad[v], INS_PAD, level.pad);
                set_release(song[(first_row + SONG_ROWS - 1) % SONG_ROWS][CH_PAD1 + v]);
                sounding[v] = ch.pad[v];
            }
            sounding_volume = level.pad;
            compose_bass(song, first_row, s, ch.bass, level);
            compose_drums(song, first_row, s, bar == BARS_PER_PATTERN - 1);
            compose_arp(song, first_row, s, ch, level);
            compose_lead(song, first_row, s.lead[bar], level);
        }
    }
    // The last row jumps back to the first order, where every part strikes anew, so a
    // player that restarts the song instead of jumping sounds just the same.
    cell& last = song[SONG_ROWS - 1][CH_KICK];
    last.command = CMD_JUMP;
    last.info = 0;
    return song;
}

// ---- The file -----------------------------------------------------------------

bytes pack_pattern(const song_grid& song, int pattern)
{
    bytes out;
    put_u16(out, 0); // the packed length, filled in below
    for (int row = 0; row < ROWS; ++row) {
        for (int ch = 0; ch < NUM_CHANNELS; ++ch) {
            const cell& c = song[pattern * ROWS + row][ch];
            uint32_t what = static_cast<uint32_t>(ch);
            if (c.note != NO_NOTE || c.instrument != 0) {
                what |= 0x20;
            }
            if (c.volume != NO_VOLUME) {
                what |= 0x40;
            }
            if (c.command != 0) {
                what |= 0x80;
            }
            if (what == static_cast<uint32_t>(ch)) {
                continue;
            }
            put_u8(out, what);
            if ((what & 0x20) != 0) {
                put_u8(out, c.note);
                put_u8(out, c.instrument);
            }
            if ((what & 0x40) != 0) {
                put_u8(out, c.volume);
            }
            if ((what & 0x80) != 0) {
                put_u8(out, c.command);
                put_u8(out, c.info);
            }
        }
        put_u8(out, 0);
    }
    poke_u16(out, 0, static_cast<uint32_t>(out.size()));
    return out;
}

// The sample's data pointer, at 0x0D, is left 0 here and set once the data is placed.
void put_instrument_header(bytes& out, const instrument& ins)
{
    const auto length = static_cast<uint32_t>(ins.data.size());
    const bool looped = ins.loop_start < length;
    put_u8(out, 1); // a sample
    put_text(out, "", 12);
    put_u8(out, 0);
    put_u16(out, 0);
    put_u32(out, length);
    put_u32(out, looped ? ins.loop_start : 0);
    put_u32(out, looped ? length : 0);
    put_u8(out, ins.volume);
    put_u8(out, 0);
    put_u8(out, 0);                       // not packed
    put_u8(out, (looped ? 1u : 0u) | 4u); // 16-bit
    put_u32(out, ins.c2spd);
    put_text(out, "", 12);
    put_text(out, ins.name, 28);
    put_text(out, "SCRS", 4);
}

} // namespace

bytes make_music()
{
    const std::array<instrument, NUM_INSTRUMENTS> instruments = {
        make_pad(), make_bass(), make_keys(), make_hat(), make_kick(), make_brush(), make_snare(), make_arp()};
    const song_grid song = compose();

    bytes out;
    put_text(out, "Decision", 28);
    put_u8(out, 0x1A);
    put_u8(out, 16);
    put_u16(out, 0);
    put_u16(out, NUM_PATTERNS); // the orders: each pattern once, in turn
    put_u16(out, NUM_INSTRUMENTS);
    put_u16(out, NUM_PATTERNS);
    put_u16(out, 0);
    put_u16(out, 0x1320);
    put_u16(out, 2); // unsigned samples
    put_text(out, "SCRM", 4);
    put_u8(out, 64);   // global volume
    put_u8(out, SPEED);
    put_u8(out, TEMPO);
    put_u8(out, 0xB0); // stereo, master volume 48
    put_u8(out, 0);
    put_u8(out, 252);  // a panning table follows
    put_text(out, "", 8);
    put_u16(out, 0);
    for (int ch = 0; ch < 32; ++ch) {
        put_u8(out, ch < NUM_CHANNELS ? CHANNEL_SETTING[ch] : 255);
    }
    static_assert(NUM_PATTERNS % 2 == 0, "the order count must be even");
    for (int p = 0; p < NUM_PATTERNS; ++p) {
        put_u8(out, static_cast<uint32_t>(p));
    }
    const std::size_t pointers_at = out.size();
    for (int i = 0; i < NUM_INSTRUMENTS + NUM_PATTERNS; ++i) {
        put_u16(out, 0); // filled in once the blocks are placed
    }
    for (int ch = 0; ch < 32; ++ch) {
        put_u8(out, 0x20u | (ch < NUM_CHANNELS ? CHANNEL_PAN[ch] : 7u));
    }
    pad_to(out, 16);

    // Instrument headers first, their sample pointers patched once the data is placed.
    std::array<std::size_t, NUM_INSTRUMENTS> header_at{};
    for (int i = 0; i < NUM_INSTRUMENTS; ++i) {
        header_at[i] = out.size();
        poke_u16(out, pointers_at + 2 * i, static_cast<uint32_t>(out.size() / 16));
        put_instrument_header(out, instruments[i]);
    }
    for (int p = 0; p < NUM_PATTERNS; ++p) {
        poke_u16(out, pointers_at + 2 * (NUM_INSTRUMENTS + p),
                 static_cast<uint32_t>(out.size() / 16));
        const bytes packed = pack_pattern(song, p);
        out.insert(out.end(), packed.begin(), packed.end());
        pad_to(out, 16);
    }
    for (int i = 0; i < NUM_INSTRUMENTS; ++i) {
        const uint32_t para = static_cast<uint32_t>(out.size() / 16);
        out[header_at[i] + 0x0D] = static_cast<uint8_t>(para >> 16);
        poke_u16(out, header_at[i] + 0x0E, para & 0xFFFFu);
        for (const int16_t v : instruments[i].data) {
            // Unsigned samples: the value plus half the range.
            put_u16(out, static_cast<uint16_t>(v) ^ 0x8000u);
        }
        pad_to(out, 16);
    }
    return out;
}

} // namespace mkdata
