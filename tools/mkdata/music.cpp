// The game's music: a ScreamTracker 3 module of the instruments and the score made here.
#include "music.h"

#include <array>

#include "composition.h"
#include "instruments.h"

namespace mkdata {

namespace {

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
    const std::array<instrument, NUM_INSTRUMENTS> instruments = make_instruments();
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
