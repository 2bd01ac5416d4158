// The music's score: sixteen patterns of sixty-four rows over ten channels.
#pragma once

#include <array>
#include <cstdint>

namespace mkdata {

constexpr int NUM_CHANNELS = 10;
// Each channel's S3M setting and where it sits in the stereo field (0 left, 15 right),
// in channel order: bass, three pad voices, lead, echo, arpeggio, hat, kick, snare.
constexpr uint8_t CHANNEL_SETTING[NUM_CHANNELS] = {0, 8, 1, 9, 2, 10, 3, 11, 4, 12};
constexpr uint8_t CHANNEL_PAN[NUM_CHANNELS] = {7, 3, 8, 12, 6, 11, 4, 10, 7, 8};

constexpr int ROWS = 64;
constexpr int NUM_PATTERNS = 16;
constexpr int SONG_ROWS = ROWS * NUM_PATTERNS;
constexpr int SPEED = 6;
constexpr int TEMPO = 112; // 6 ticks at 112 BPM: 0.134 s a row, 8.6 s a pattern

constexpr uint8_t NO_NOTE = 255;
constexpr uint8_t NO_VOLUME = 255;

struct cell {
    uint8_t note = NO_NOTE;
    uint8_t instrument = 0;
    uint8_t volume = NO_VOLUME;
    uint8_t command = 0;
    uint8_t info = 0;
};

// The whole song, row by row: pattern P holds rows P * ROWS to P * ROWS + ROWS - 1.
using song_grid = std::array<std::array<cell, NUM_CHANNELS>, SONG_ROWS>;

song_grid compose();

} // namespace mkdata
