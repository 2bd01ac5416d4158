// The effects and the music played through SDL_mixer, captured with SDL's disk audio driver.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "data_files.h"
#include "disk_mixer.h"
#include "sdl12_compat.h"

namespace {

class RenderedEffect : public testing::TestWithParam<effect_case> {};

TEST_P(RenderedEffect, PlaysWholeAndUnchangedWithoutClipping)
{
    const wav_file file = read_wav(effect_path(GetParam()));
    ASSERT_EQ(file.error, "");
    disk_mixer mixer(GetParam().name);
    ASSERT_TRUE(mixer.is_open()) << SDL_GetError();
    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromFile(effect_path(GetParam()).c_str(), "rb"), 1);
    ASSERT_NE(chunk, nullptr) << Mix_GetError();
    ASSERT_GE(Mix_PlayChannelTimed(-1, chunk, 0, -1), 0) << Mix_GetError();
    for (int tries = 0; tries < 2000 && Mix_Playing(-1) != 0; ++tries) {
        SDL_Delay(5);
    }
    ASSERT_EQ(Mix_Playing(-1), 0) << "still playing";
    ASSERT_TRUE(wait_for_audio(mixer, 0.1 + seconds_of(file) + 0.2));
    const std::vector<int16_t> out = mixer.capture();
    const std::vector<int16_t> mixed = mixer.mixed();
    Mix_FreeChunk(chunk);

    // At full mixer volume a single chunk comes out of the mixer sample for
    // sample; SDL 1.2 on SDL 2 turns the mono effect into stereo through
    // floating point, which may move a sample by one.
    const int peak = peak_of(mixed);
    EXPECT_NEAR(peak, peak_of(file.samples), on_sdl12_compat() ? 1 : 0);
    EXPECT_GT(dbfs(peak), -14.0) << "silent";
    EXPECT_EQ(clipped_samples(mixed), 0);
    const auto [first, last] = sounding_span(mixed, peak / 100);
    const double heard = static_cast<double>(last - first) / 2 / RATE;
    EXPECT_LE(heard, seconds_of(file) + 0.01);
    EXPECT_GE(heard, seconds_of(file) * 0.5);

    // SDL 1.2 writes the mix to the device unchanged (after the silence it wrote
    // before the mix was watched, so the mix is the end of the file). SDL 1.2 on SDL 2 hands it
    // to an SDL 2 device, which resamples it to a rate of its own (the disk
    // driver's is twice the game's): there it must still sound, unclipped.
    if (on_sdl12_compat()) {
        EXPECT_GT(dbfs(peak_of(out)), -14.0) << "silent on the device";
        EXPECT_EQ(clipped_samples(out), 0);
    } else {
        ASSERT_GE(out.size(), mixed.size());
        EXPECT_TRUE(std::equal(mixed.begin(), mixed.end(), out.end() - static_cast<std::ptrdiff_t>(mixed.size())))
            << "the device changed the mix";
    }
}

INSTANTIATE_TEST_SUITE_P(AllNine, RenderedEffect, testing::ValuesIn(EFFECT_CASES), effect_case_name);

TEST(RenderedGameOver, ThreeCopiesStartedTogetherDoNotClip)
{
    const effect_case& gameover = EFFECT_CASES[SND_GAMEOVER];
    disk_mixer mixer("gameover3");
    ASSERT_TRUE(mixer.is_open()) << SDL_GetError();
    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromFile(effect_path(gameover).c_str(), "rb"), 1);
    ASSERT_NE(chunk, nullptr) << Mix_GetError();
    // As the game does it: three plays in a row, each on its own channel.
    SDL_LockAudio();
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(Mix_PlayChannelTimed(-1, chunk, 0, -1), 0);
    }
    SDL_UnlockAudio();
    for (int tries = 0; tries < 4000 && Mix_Playing(-1) != 0; ++tries) {
        SDL_Delay(5);
    }
    const std::vector<int16_t> out = mixer.capture();
    Mix_FreeChunk(chunk);
    const wav_file file = read_wav(effect_path(gameover));
    EXPECT_GE(peak_of(out), 2 * peak_of(file.samples)) << "the copies did not overlap";
    EXPECT_EQ(clipped_samples(out), 0);
}

// Long enough to pass the end of the order list and come round to the start again.
constexpr double MUSIC_PAST_THE_LOOP_SECONDS = 20.0;
constexpr double WINDOW_SECONDS = 0.05;
constexpr double MAX_DIP_DB = 20.0;

TEST(RenderedMusic, PlaysOnWithoutSilenceOrClippingThroughTheLoop)
{
    const double stretch = shape_of_song().loop_seconds() + MUSIC_PAST_THE_LOOP_SECONDS;
    disk_mixer mixer("music");
    ASSERT_TRUE(mixer.is_open()) << SDL_GetError();
    Mix_Music* music = Mix_LoadMUS(data_path(MUSIC_FILE).c_str());
    ASSERT_NE(music, nullptr) << Mix_GetError();
    // The device runs from its opening on: what it wrote while the module
    // loaded (long on a slow or emulated CPU) is silence before the stretch.
    const double loading_seconds = static_cast<double>(mixer.written()) / (RATE * FRAME_BYTES);
    ASSERT_EQ(Mix_PlayMusic(music, -1), 0) << Mix_GetError();
    ASSERT_TRUE(wait_for_audio(mixer, loading_seconds + stretch + 1.0));
    const std::vector<int16_t> out = mixer.capture();
    Mix_FreeMusic(music);

    EXPECT_EQ(clipped_samples(out), 0);
    const int peak = peak_of(out);
    EXPECT_GT(dbfs(peak), -20.0) << "too quiet";
    // From its first sound on, no 50 ms of the stretch falls far below the music's
    // usual level: no gap within the song, nor where it comes round to the start.
    const auto [first, last] = sounding_span(out, 64);
    ASSERT_LT(first, out.size());
    const std::size_t window = static_cast<std::size_t>(WINDOW_SECONDS * RATE) * 2;
    const std::size_t end = first + static_cast<std::size_t>(stretch * RATE) * 2;
    ASSERT_LE(end, out.size());
    std::vector<double> levels;
    for (std::size_t at = first; at + window <= end; at += window) {
        levels.push_back(dbfs(rms_of(out, at, at + window)));
    }
    std::vector<double> sorted = levels;
    std::sort(sorted.begin(), sorted.end());
    const double usual = sorted[sorted.size() / 2];
    for (std::size_t i = 0; i < levels.size(); ++i) {
        EXPECT_GE(levels[i], usual - MAX_DIP_DB) << "a gap at " << i * WINDOW_SECONDS << " s";
    }
}

} // namespace
