// The mixer opened as the game opens it, on SDL's disk driver, and what it mixed.
#include "disk_mixer.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "data_files.h"

namespace {

// SDL_mixer calls this on the audio thread for every buffer it mixes, and nothing here locks the
// vector, so it is read only once the device is closed.
void keep_mix(void* mixed, Uint8* stream, int len)
{
    auto* bytes = static_cast<std::vector<uint8_t>*>(mixed);
    bytes->insert(bytes->end(), stream, stream + len);
}

std::vector<int16_t> samples(const std::vector<uint8_t>& b)
{
    std::vector<int16_t> s(b.size() / 2);
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Low byte first: 0x34 0x12 gives 0x1234, and 0xFF 0xFF gives 65535, which the cast turns
        // into -1.
        s[i] = static_cast<int16_t>(b[2 * i] | b[2 * i + 1] << 8);
    }
    return s;
}

} // namespace

disk_mixer::disk_mixer(const char* name)
    : path_(testing::TempDir() + "starshards-" + name + "-" + std::to_string(getpid()) + ".raw")
{
    // SDL takes these from the environment when it starts its audio, so they have to be set before
    // open_mixer().
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path_.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);
    open_ = open_mixer();
    if (open_) {
        Mix_SetPostMix(keep_mix, &mixed_);
    }
}

disk_mixer::~disk_mixer()
{
    close();
    std::remove(path_.c_str());
}

long disk_mixer::written() const
{
    std::FILE* f = std::fopen(path_.c_str(), "rb");
    if (f == nullptr) {
        return 0;
    }
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    return size;
}

std::vector<int16_t> disk_mixer::capture()
{
    close();
    return samples(read_bytes(path_));
}

std::vector<int16_t> disk_mixer::mixed() const
{
    return samples(mixed_);
}

void disk_mixer::close()
{
    // capture() closes before the destructor does; the flag turns the second call into a no-op.
    if (open_) {
        close_mixer();
        open_ = false;
    }
}

bool wait_for_audio(const disk_mixer& mixer, double seconds)
{
    const long wanted = static_cast<long>(seconds * RATE) * FRAME_BYTES;
    // Gives up after 6000 sleeps of 5 ms, about 30 s, so a stalled driver fails the test instead
    // of hanging it.
    for (int tries = 0; tries < 6000 && mixer.written() < wanted; ++tries) {
        SDL_Delay(5);
    }
    return mixer.written() >= wanted;
}

int clipped_samples(const std::vector<int16_t>& s)
{
    int n = 0;
    for (const int16_t v : s) {
        n += v == 32767 || v == -32768;
    }
    return n;
}

std::pair<std::size_t, std::size_t> sounding_span(const std::vector<int16_t>& s, int threshold)
{
    // These starting values survive if nothing is loud enough, leaving first >= last. With
    // threshold 64, {0, 90, 0, -80, 0} gives 1, 4.
    std::size_t first = s.size();
    std::size_t last = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (std::abs(static_cast<int>(s[i])) > threshold) {
            first = std::min(first, i);
            last = i + 1;
        }
    }
    return first < last ? std::pair{first, last} : std::pair<std::size_t, std::size_t>{0, 0};
}
