// What the data tests share: the files and readers of them, the mixer as the game opens it, each effect's limits.
#include "data_files.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <SDL.h>

// A row's place is its sound index, since the tests index this table with the SND_ constants. The
// name goes into both the path in effect_path and the test case's suffix, so it may hold only
// letters, digits and underscores.
const effect_case EFFECT_CASES[NUM_SOUNDS] = {
    //  name         min_seconds  max_seconds  max_peak_db
    // The shot is heard most often: a short one.
    {   "bullet",    0.05,        0.13,        -1.0  },
    {   "ast1",      0.10,        0.45,        -1.0  },
    {   "ast2",      0.15,        0.60,        -1.0  },
    {   "ast3",      0.20,        0.80,        -1.0  },
    {   "ast4",      0.30,        1.10,        -1.0  },
    // Held thrust restarts it whenever it ends: a long one repeats itself less.
    {   "thrust",    0.90,        1.10,        -1.0  },
    {   "explode",   0.80,        1.25,        -1.0  },
    // Three copies start together: each alone stays near -11 dBFS. It waits for the
    // explosion, started with it, before its phrase.
    {   "gameover",  2.20,        2.80,        -10.5 },
    {   "extralife", 0.30,        2.00,        -1.0  },
};

std::string data_path(const std::string& relative)
{
    return std::string(STARSHARDS_DATA_DIR) + "/" + relative;
}

std::string effect_path(const effect_case& e)
{
    return data_path(std::string("sounds/") + e.name + ".wav");
}

std::string effect_case_name(const testing::TestParamInfo<effect_case>& info)
{
    return info.param.name;
}

song_shape shape_of_song()
{
    const std::vector<uint8_t> b = read_bytes(data_path(MUSIC_FILE));
    // A file that cannot be read arrives as an empty vector and leaves here with zeros. So does a
    // tempo of 0, which would otherwise be a divisor of 0.
    if (b.size() < 0x60 || b[0x32] == 0) {
        return {};
    }
    // A row lasts speed x 2.5 / tempo seconds; a pattern has 64 rows.
    const double row_seconds = b[0x31] * 2.5 / b[0x32];
    // With speed 6 and tempo 125 a row lasts 6 x 2.5 / 125 = 0.12 s, and a section 64 x 0.12 =
    // 7.68 s.
    return {static_cast<int>(le16(b, 0x20)), 64 * row_seconds};
}

bool open_mixer()
{
    return SDL_Init(SDL_INIT_AUDIO) == 0 && Mix_OpenAudio(RATE, AUDIO_S16LSB, 2, 512) == 0;
}

void close_mixer()
{
    // The mixer runs on SDL's audio, so it closes before SDL does.
    Mix_CloseAudio();
    SDL_Quit();
}

std::vector<uint8_t> read_bytes(const std::string& path)
{
    // A file that does not open raises no error here: it gives an empty vector, which callers
    // notice by its size or a missing tag.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t le16(const std::vector<uint8_t>& b, std::size_t at)
{
    // The bytes widen to int before the shift: 0x22 then 0x56 gives 0x5622, which is 22050.
    return static_cast<uint32_t>(b[at] | b[at + 1] << 8);
}

uint32_t le32(const std::vector<uint8_t>& b, std::size_t at)
{
    return le16(b, at) | le16(b, at + 2) << 16;
}

namespace {

bool tag_at(const std::vector<uint8_t>& b, std::size_t at, const char* tag)
{
    // The size test comes first, so a tag that would run past the end is simply not found.
    return b.size() >= at + 4 && b[at] == tag[0] && b[at + 1] == tag[1] && b[at + 2] == tag[2] &&
           b[at + 3] == tag[3];
}

} // namespace

wav_file read_wav(const std::string& path)
{
    return parse_wav(read_bytes(path));
}

wav_file parse_wav(const std::vector<uint8_t>& b)
{
    wav_file w;
    if (!tag_at(b, 0, "RIFF") || !tag_at(b, 8, "WAVE")) {
        w.error = "not a RIFF WAVE file";
        return w;
    }
    // The RIFF size leaves out its own eight bytes of tag and size. WAVE was found at 8, so the
    // file has at least 12 bytes and the subtraction cannot wrap.
    if (le32(b, 4) != b.size() - 8) {
        w.error = "RIFF size does not match the file size";
        return w;
    }
    bool have_format = false;
    std::size_t at = 12;
    while (at + 8 <= b.size()) {
        const uint32_t size = le32(b, at + 4);
        const std::size_t body = at + 8;
        if (body + size > b.size()) {
            w.error = "a chunk runs past the end of the file";
            return w;
        }
        // A format chunk under 16 bytes is passed over like an unknown one, and the data chunk
        // then reports the missing format.
        if (tag_at(b, at, "fmt ") && size >= 16) {
            w.format_tag = static_cast<int>(le16(b, body));
            w.channels = static_cast<int>(le16(b, body + 2));
            w.rate = static_cast<int>(le32(b, body + 4));
            w.byte_rate = static_cast<int>(le32(b, body + 8));
            w.block_align = static_cast<int>(le16(b, body + 12));
            w.bits = static_cast<int>(le16(b, body + 14));
            have_format = true;
        } else if (tag_at(b, at, "data")) {
            if (!have_format || w.bits != 16) {
                w.error = "no 16-bit format chunk before the data";
                return w;
            }
            for (std::size_t i = 0; i + 1 < size; i += 2) {
                w.samples.push_back(static_cast<int16_t>(le16(b, body + i)));
            }
            return w;
        }
        // Chunks start at even offsets: a 5-byte body at 44 is followed by a pad byte, and the
        // next chunk starts at 50.
        at = body + size + (size & 1);
    }
    w.error = "no data chunk";
    return w;
}

double seconds_of(const wav_file& w)
{
    return w.channels > 0 && w.rate > 0
               ? static_cast<double>(w.samples.size()) / w.channels / w.rate
               : 0.0;
}

int peak_of(const std::vector<int16_t>& samples)
{
    int peak = 0;
    for (const int16_t s : samples) {
        // Widened first, because -32768 has no positive counterpart in 16 bits.
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    return peak;
}

double rms_of(const std::vector<int16_t>& s, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i) {
        sum += static_cast<double>(s[i]) * s[i];
    }
    // The range must not be empty, or this divides 0 by 0.
    return std::sqrt(sum / static_cast<double>(to - from));
}

double dbfs(double amplitude)
{
    // Half of full scale, 16384, gives about -6.02 dB. Silence gets -200, since the logarithm of 0
    // is minus infinity.
    return amplitude > 0.0 ? 20.0 * std::log10(amplitude / 32768.0) : -200.0;
}
