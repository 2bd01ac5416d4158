// The game's music: a calm ScreamTracker 3 module composed and synthesized here.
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

constexpr partial BASS_PARTIALS[] = {
    //  harmonic  strike  settled  decay
    {   1,        1.00,   1.00,    1.0 },
    {   2,        0.55,   0.22,    4.0 },
    {   3,        0.30,   0.06,    5.0 },
    {   4,        0.12,   0.00,    6.0 },
};

instrument make_bass()
{
    constexpr int period = 64;
    constexpr std::size_t decay = 4096;
    const auto s = plucked(BASS_PARTIALS, period, decay, 0.5, 48);
    return {"Bass", to_pcm(s), static_cast<uint32_t>(decay), 46, tonal_c2spd(period)};
}

// A soft electric piano: a round fundamental, a fading octave and a brief tine.
constexpr partial KEYS_PARTIALS[] = {
    //  harmonic  strike  settled  decay
    {   1,        1.00,   1.00,    1.0 },
    {   2,        0.40,   0.10,    3.0 },
    {   3,        0.14,   0.00,    5.0 },
    {   7,        0.06,   0.00,   30.0 },
};

instrument make_keys()
{
    constexpr int period = 32;
    constexpr std::size_t decay = 16384;
    const auto s = plucked(KEYS_PARTIALS, period, decay, 0.2, 24);
    return {"Keys", to_pcm(s), static_cast<uint32_t>(decay), 38, tonal_c2spd(period)};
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
    auto s = drum(0.07);
    rng r{0x4A7u};
    double low = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / DRUM_RATE;
        const double w = next_signed(r);
        low += (w - low) * 0.35;
        // What the low-pass removes is the bright part: a soft, high tick.
        s[i] = (w - low) * exp_of(-t / 0.014) * clamp01(t / 0.0005);
    }
    end_softly(s);
    return {"Hat", to_pcm(s), static_cast<uint32_t>(s.size()), 16, static_cast<uint32_t>(DRUM_RATE)};
}

instrument make_kick()
{
    auto s = drum(0.26);
    double phase = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / DRUM_RATE;
        phase += (46.0 + 70.0 * exp_of(-t / 0.03)) / DRUM_RATE;
        s[i] = sine_turns(phase) * exp_of(-t / 0.09) * clamp01(t / 0.001);
    }
    end_softly(s);
    return {"Kick", to_pcm(s), static_cast<uint32_t>(s.size()), 40, static_cast<uint32_t>(DRUM_RATE)};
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
    return {"Brush", to_pcm(s), static_cast<uint32_t>(s.size()), 20, static_cast<uint32_t>(DRUM_RATE)};
}

// Instrument numbers as the patterns use them (S3M counts from 1).
enum : uint8_t { INS_PAD = 1, INS_BASS, INS_KEYS, INS_HAT, INS_KICK, INS_BRUSH, NUM_INSTRUMENTS = 6 };

// ---- The composition --------------------------------------------------------------

// Channels and where they sit in the stereo field (0 left, 15 right).
enum : int { CH_BASS, CH_PAD1, CH_PAD2, CH_PAD3, CH_LEAD, CH_ECHO, CH_HAT, CH_DRUM, NUM_CHANNELS };
constexpr uint8_t CHANNEL_SETTING[NUM_CHANNELS] = {0, 8, 1, 9, 2, 10, 3, 11};
constexpr uint8_t CHANNEL_PAN[NUM_CHANNELS] = {7, 3, 8, 12, 6, 11, 10, 7};

constexpr int ROWS = 64;
constexpr int ROWS_PER_BAR = 16;
constexpr int BARS_PER_PATTERN = ROWS / ROWS_PER_BAR;
constexpr int NUM_PATTERNS = 8;
constexpr int SONG_ROWS = ROWS * NUM_PATTERNS;
constexpr int SPEED = 6;
constexpr int TEMPO = 100; // 6 ticks at 100 BPM: 0.15 s a row, 9.6 s a pattern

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

enum hats_style { HATS_OFFBEATS, HATS_EIGHTHS };
enum drums_style { DRUMS_NONE, DRUMS_DOWNBEAT, DRUMS_KICK, DRUMS_FULL };
enum bass_style { BASS_WHOLE, BASS_WALK };

// One pattern of the song: four bars, a chord each, the lead line in tracker notation
// (a note such as "C#5" on a row, "..." for nothing, "^^^" to stop the note).
struct section {
    chord chords[BARS_PER_PATTERN];
    hats_style hats;
    drums_style drums;
    bass_style bass;
    const char* lead[BARS_PER_PATTERN];
};

// The song: A minor, two statements of the theme, a bridge, the theme again, a quiet
// interlude and a turn that leads back into the first bar.
constexpr section SONG[NUM_PATTERNS] = {
    {{AM7, FMAJ7, CMAJ, GMAJ}, HATS_OFFBEATS, DRUMS_DOWNBEAT, BASS_WALK, {
        "E-5 ... ... ... ... ... D-5 ... C-5 ... ... ... A-4 ... ... ...",
        "C-5 ... ... ... ... ... ... ... ... ... A-4 ... C-5 ... ... ...",
        "G-4 ... ... ... ... ... ... ... C-5 ... ... ... E-5 ... ... ...",
        "D-5 ... ... ... ... ... ... ... ... ... ... ... B-4 ... ... ...",
    }},
    {{AM7, FMAJ7, DM7, EMAJ}, HATS_EIGHTHS, DRUMS_KICK, BASS_WALK, {
        "E-5 ... ... ... G-5 ... E-5 ... D-5 ... ... ... C-5 ... ... ...",
        "A-4 ... ... ... ... ... ... ... C-5 ... ... ... D-5 ... ... ...",
        "F-5 ... ... ... E-5 ... D-5 ... C-5 ... ... ... A-4 ... ... ...",
        "B-4 ... ... ... ... ... ... ... G#4 ... ... ... ... ... ^^^ ...",
    }},
    {{FMAJ7, GMAJ, EM7, AM7}, HATS_EIGHTHS, DRUMS_FULL, BASS_WALK, {
        "A-4 ... ... ... C-5 ... ... ... E-5 ... ... ... ... ... ... ...",
        "D-5 ... ... ... ... ... ... ... B-4 ... ... ... D-5 ... ... ...",
        "E-5 ... ... ... ... ... D-5 ... B-4 ... ... ... ... ... ... ...",
        "C-5 ... ... ... A-4 ... ... ... ... ... ... ... ... ... ^^^ ...",
    }},
    {{DM7, GMAJ, CMAJ7, EMAJ}, HATS_EIGHTHS, DRUMS_FULL, BASS_WALK, {
        "F-5 ... ... ... E-5 ... ... ... D-5 ... C-5 ... A-4 ... ... ...",
        "B-4 ... ... ... ... ... ... ... D-5 ... ... ... G-5 ... ... ...",
        "E-5 ... ... ... ... ... ... ... G-5 ... ... ... E-5 ... ... ...",
        "B-4 ... ... ... ... ... ... ... G#4 ... ... ... B-4 ... ... ...",
    }},
    {{AM7, FMAJ7, CMAJ, GMAJ}, HATS_EIGHTHS, DRUMS_FULL, BASS_WALK, {
        "E-5 ... ... ... A-5 ... G-5 ... E-5 ... ... ... C-5 ... D-5 ...",
        "C-5 ... ... ... ... ... ... ... A-4 ... ... ... C-5 ... ... ...",
        "G-4 ... ... ... C-5 ... ... ... E-5 ... ... ... G-5 ... ... ...",
        "D-5 ... ... ... ... ... ... ... ... ... B-4 ... D-5 ... ... ...",
    }},
    {{AM7, FMAJ7, DM7, EMAJ}, HATS_EIGHTHS, DRUMS_FULL, BASS_WALK, {
        "E-5 ... ... ... G-5 ... E-5 ... D-5 ... ... ... C-5 ... ... ...",
        "A-4 ... ... ... ... ... ... ... C-5 ... ... ... F-5 ... ... ...",
        "E-5 ... ... ... D-5 ... ... ... C-5 ... ... ... A-4 ... ... ...",
        "G#4 ... ... ... ... ... ... ... B-4 ... ... ... ... ... ^^^ ...",
    }},
    {{FMAJ7, EM7, DM7, CMAJ7}, HATS_OFFBEATS, DRUMS_NONE, BASS_WHOLE, {
        "C-5 ... ... ... ... ... ... ... ... ... ... ... ... ... ... ...",
        "B-4 ... ... ... ... ... ... ... G-4 ... ... ... ... ... ... ...",
        "A-4 ... ... ... ... ... ... ... C-5 ... ... ... ... ... ... ...",
        "B-4 ... ... ... ... ... ... ... G-4 ... ... ... ... ... ... ...",
    }},
    {{FMAJ7, GMAJ, ESUS4, EMAJ}, HATS_EIGHTHS, DRUMS_KICK, BASS_WALK, {
        "A-4 ... ... ... C-5 ... ... ... F-5 ... ... ... E-5 ... ... ...",
        "D-5 ... ... ... ... ... ... ... B-4 ... ... ... G-4 ... ... ...",
        "A-4 ... ... ... ... ... ... ... B-4 ... ... ... ... ... ... ...",
        "G#4 ... ... ... ... ... ... ... B-4 ... ... ... ^^^ ... ... ...",
    }},
};

// Levels of the parts, 0-64.
constexpr uint8_t VOL_PAD = 22;
constexpr uint8_t VOL_BASS = 44;
constexpr uint8_t VOL_BASS_SOFT = 30;
constexpr uint8_t VOL_LEAD = 40;
constexpr uint8_t VOL_ECHO = 15;
constexpr uint8_t VOL_HAT_ON = 14;
constexpr uint8_t VOL_HAT_OFF = 24;
constexpr uint8_t VOL_KICK = 42;
constexpr uint8_t VOL_BRUSH = 16;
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
cell parse_lead(const char* text)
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
    set_note(c, note_number(text[2] - '0', semitone), INS_KEYS, VOL_LEAD);
    return c;
}

void compose_lead(song_grid& song, int first_row, const char* bar)
{
    for (int i = 0; i < ROWS_PER_BAR; ++i) {
        const cell lead = parse_lead(bar + i * 4);
        song[first_row + i][CH_LEAD] = lead;
        if (lead.note == NO_NOTE) {
            continue;
        }
        cell echo = lead;
        if (echo.volume != NO_VOLUME) {
            echo.volume = VOL_ECHO;
        }
        const int echo_row = first_row + i + ECHO_ROWS;
        if (echo_row < SONG_ROWS) {
            song[echo_row][CH_ECHO] = echo;
        }
    }
}

void compose_drums(song_grid& song, int first_row, const section& s)
{
    for (int beat = 0; beat < 4; ++beat) {
        const int row = first_row + beat * 4;
        set_note(song[row + 2][CH_HAT], note_number(4, C), INS_HAT, VOL_HAT_OFF);
        if (s.hats == HATS_EIGHTHS) {
            set_note(song[row][CH_HAT], note_number(4, C), INS_HAT, VOL_HAT_ON);
        }
        const bool kick = (s.drums == DRUMS_DOWNBEAT && beat == 0) ||
                          ((s.drums == DRUMS_KICK || s.drums == DRUMS_FULL) && beat % 2 == 0);
        if (kick) {
            set_note(song[row][CH_DRUM], note_number(4, C), INS_KICK, VOL_KICK);
        } else if (s.drums == DRUMS_FULL) {
            set_note(song[row][CH_DRUM], note_number(4, C), INS_BRUSH, VOL_BRUSH);
        }
    }
}

void compose_bass(song_grid& song, int first_row, const section& s, int root)
{
    set_note(song[first_row][CH_BASS], root, INS_BASS, VOL_BASS);
    if (s.bass == BASS_WALK) {
        set_note(song[first_row + 10][CH_BASS], root, INS_BASS, VOL_BASS_SOFT);
        set_note(song[first_row + 12][CH_BASS], root + 7, INS_BASS, VOL_BASS_SOFT);
    }
}

song_grid compose()
{
    song_grid song{};
    // The pad voices start fresh at the top of the song: it loops back there.
    int sounding[3] = {-1, -1, -1};
    for (int p = 0; p < NUM_PATTERNS; ++p) {
        const section& s = SONG[p];
        for (int bar = 0; bar < BARS_PER_PATTERN; ++bar) {
            const int first_row = p * ROWS + bar * ROWS_PER_BAR;
            const chord& ch = s.chords[bar];
            for (int v = 0; v < 3; ++v) {
                if (ch.pad[v] == sounding[v]) {
                    continue;
                }
                // Only voices that move are struck again; the others sustain.
                set_note(song[first_row][CH_PAD1 + v], ch.pad[v], INS_PAD, VOL_PAD);
                if (first_row > 0) {
                    set_release(song[first_row - 1][CH_PAD1 + v]);
                }
                sounding[v] = ch.pad[v];
            }
            compose_bass(song, first_row, s, ch.bass);
            compose_drums(song, first_row, s);
            compose_lead(song, first_row, s.lead[bar]);
        }
    }
    // The last row jumps back to the first order, where every part strikes anew, so a
    // player that restarts the song instead of jumping sounds just the same.
    cell& last = song[SONG_ROWS - 1][CH_DRUM];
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
        make_pad(), make_bass(), make_keys(), make_hat(), make_kick(), make_brush()};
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
