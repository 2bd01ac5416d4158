// The music's score: the chords, the lead lines and how each part plays them, section
// by section.
#include "composition.h"

#include "instruments.h"

namespace mkdata {

namespace {

// The channels, in the order of CHANNEL_SETTING and CHANNEL_PAN.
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
    CH_COUNT
};
static_assert(CH_COUNT == NUM_CHANNELS);

constexpr int ROWS_PER_BAR = 16;
constexpr int BARS_PER_PATTERN = ROWS / ROWS_PER_BAR;

constexpr uint8_t NOTE_CUT = 254;
constexpr uint8_t CMD_JUMP = 2;         // B: jump to an order
constexpr uint8_t CMD_VOLUME_SLIDE = 4; // D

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

} // namespace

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

} // namespace mkdata
