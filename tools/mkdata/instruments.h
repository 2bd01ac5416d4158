// The music's eight instruments, synthesized as 16-bit samples.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace mkdata {

struct instrument {
    const char* name;
    std::vector<int16_t> data;
    uint32_t loop_start; // equal to the length when the sample does not loop
    uint8_t volume;
    uint32_t c2spd;
};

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

// Instrument INS_X is element INS_X - 1.
std::array<instrument, NUM_INSTRUMENTS> make_instruments();

} // namespace mkdata
