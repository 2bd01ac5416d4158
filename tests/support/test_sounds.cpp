// Effects observed on a real mixer with no sound card: chunks of silence in `sounds` and which of them play.
#include "test_sounds.h"

#include <cstdlib>
#include <cstring>

#include <SDL.h>
#include <SDL_mixer.h>

#include "sound/sound.h"

namespace {

// Ten seconds of silence outlast every test, so a channel still playing shows
// which effect was started.
constexpr int AUDIO_RATE = 11025;
constexpr Uint32 CHUNK_BYTES = AUDIO_RATE * 10;
Uint8 silence[CHUNK_BYTES];
Mix_Chunk* test_chunks[NUM_SOUNDS];

// SDL 1.2 on SDL 2 (sdl12-compat) can crash in exit while its audio device
// still plays: the device is closed before.
void close_audio()
{
    Mix_CloseAudio();
    SDL_Quit();
}

bool init_audio()
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(AUDIO_RATE, AUDIO_U8, 1, 512) != 0) {
        return false;
    }
    std::atexit(close_audio);
    std::memset(silence, 0x80, sizeof(silence));
    for (Mix_Chunk*& chunk : test_chunks) {
        chunk = Mix_QuickLoad_RAW(silence, CHUNK_BYTES);
        if (chunk == nullptr) {
            return false;
        }
    }
    return true;
}

} // namespace

bool open_test_audio()
{
    static const bool open = init_audio();
    return open;
}

void use_test_sounds()
{
    for (int i = 0; i < NUM_SOUNDS; ++i) {
        sounds[i] = test_chunks[i];
    }
}

std::vector<int> playing_sounds()
{
    std::vector<int> found;
    const int channels = Mix_AllocateChannels(-1);
    for (int channel = 0; channel < channels; ++channel) {
        if (Mix_Playing(channel) == 0) {
            continue;
        }
        int index = -1;
        for (int i = 0; i < NUM_SOUNDS; ++i) {
            if (Mix_GetChunk(channel) == sounds[i]) {
                index = i;
            }
        }
        found.push_back(index);
    }
    return found;
}

int count_playing(int index)
{
    int n = 0;
    for (int i : playing_sounds()) {
        n += i == index ? 1 : 0;
    }
    return n;
}
