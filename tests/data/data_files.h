// What the data tests share: the files and readers of them, the mixer as the game opens it, each effect's limits.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sound/sound.h"

// The rate of the effects, and of the mixer as the game opens it.
constexpr int RATE = 22050;

constexpr const char* MUSIC_FILE = "music/decision.s3m";

// The music's loop and its sections, one order each, as the module's header gives
// them (the song sets neither speed nor tempo on the way); zeros when it is unreadable.
struct song_shape {
    int orders = 0;
    double section_seconds = 0.0;
    double loop_seconds() const { return orders * section_seconds; }
};

song_shape shape_of_song();

// Starts SDL's audio and opens the mixer as the game does, on the driver that
// SDL_AUDIODRIVER names; false when either fails (SDL_GetError says why).
bool open_mixer();
// Closes what open_mixer opened.
void close_mixer();

// A path under the committed data directory.
std::string data_path(const std::string& relative);

std::vector<uint8_t> read_bytes(const std::string& path);

// Little-endian values at a byte offset; the caller checks that they lie inside.
uint32_t le16(const std::vector<uint8_t>& b, std::size_t at);
uint32_t le32(const std::vector<uint8_t>& b, std::size_t at);

// A PCM WAV file as its header describes it, and its samples (channels interleaved).
struct wav_file {
    std::string error; // empty when the file was read
    int format_tag = 0;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    int block_align = 0;
    int byte_rate = 0;
    std::vector<int16_t> samples;
};

wav_file read_wav(const std::string& path);
wav_file parse_wav(const std::vector<uint8_t>& bytes);

double seconds_of(const wav_file& w);
int peak_of(const std::vector<int16_t>& samples);
// The root mean square of s[from, to).
double rms_of(const std::vector<int16_t>& s, std::size_t from, std::size_t to);
double dbfs(double amplitude);

// The nine effects in the game's sound index order, with the length each must have
// and the highest peak it may reach.
struct effect_case {
    const char* name;
    double min_seconds;
    double max_seconds;
    double max_peak_db;
};

extern const effect_case EFFECT_CASES[NUM_SOUNDS];

std::string effect_path(const effect_case& e);

// Names each case of a test over EFFECT_CASES after its effect.
std::string effect_case_name(const testing::TestParamInfo<effect_case>& info);
