// The data as a player hears and sees it, in figures: the loudness of every effect and
// their order, the mix at a death, the thrust held down, the music's sections and
// brightness, the background on a 16-bit screen. Each test prints what it measured.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>

#include "data_files.h"
#include "disk_mixer.h"
#include "measure.h"

namespace {

void figure(const std::string& what, double value, const char* unit)
{
    std::printf("    figure: %-52s %9.2f %s\n", what.c_str(), value, unit);
}

// ---- The meter itself --------------------------------------------------------------

// A sine of the given level in dBFS on both channels, for the given seconds.
std::vector<int16_t> stereo_tone(double hz, double dbfs_level, double seconds, int rate)
{
    const double amplitude = 32767.0 * std::pow(10.0, dbfs_level / 20.0);
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<int16_t> s;
    for (std::size_t i = 0; i < frames; ++i) {
        const auto v = static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * std::numbers::pi * hz * i / rate)));
        s.push_back(v);
        s.push_back(v);
    }
    return s;
}

std::vector<int16_t> joined(std::initializer_list<std::vector<int16_t>> parts)
{
    std::vector<int16_t> all;
    for (const auto& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

TEST(LoudnessMeter, KWeightingAt48kHzIsTheStandardsTable)
{
    const std::array<biquad, 2> k = k_weighting(48000.0);
    const biquad expected[2] = {
        {1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585},
        {1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621},
    };
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(k[i].b0, expected[i].b0, 1e-9) << "stage " << i;
        EXPECT_NEAR(k[i].b1, expected[i].b1, 1e-9) << "stage " << i;
        EXPECT_NEAR(k[i].b2, expected[i].b2, 1e-9) << "stage " << i;
        EXPECT_NEAR(k[i].a1, expected[i].a1, 1e-9) << "stage " << i;
        EXPECT_NEAR(k[i].a2, expected[i].a2, 1e-9) << "stage " << i;
    }
}

// EBU Tech 3341's first cases, at the game's rate and at the standard's own.
struct meter_case {
    const char* name;
    int rate;
    std::vector<std::pair<double, double>> levels_and_seconds; // of a 1 kHz tone; -200 is silence
    double integrated;
    double loudest_100ms;
};

void PrintTo(const meter_case& c, std::ostream* out)
{
    *out << c.name;
}

class LoudnessMeterCase : public testing::TestWithParam<meter_case> {};

TEST_P(LoudnessMeterCase, ReadsTheToneAsTheStandardDoes)
{
    const meter_case& c = GetParam();
    std::vector<int16_t> s;
    for (const auto& [level, seconds] : c.levels_and_seconds) {
        s = joined({s, stereo_tone(1000.0, level, seconds, c.rate)});
    }
    const sound view{s, 2, c.rate};
    EXPECT_NEAR(integrated_loudness(view), c.integrated, 0.1);
    EXPECT_NEAR(loudest_window(view, 0.1), c.loudest_100ms, 0.1);
}

INSTANTIATE_TEST_SUITE_P(
    Tones, LoudnessMeterCase,
    testing::Values(meter_case{"steady_at_22050", 22050, {{-23.0, 5.0}}, -23.0, -23.0},
                    meter_case{"steady_at_48000", 48000, {{-33.0, 5.0}}, -33.0, -33.0},
                    // The quiet parts fall below the relative gate, the very quiet ones below the absolute.
                    meter_case{"gated_at_22050", 22050,
                               {{-72.0, 10.0}, {-36.0, 10.0}, {-23.0, 20.0}, {-36.0, 10.0}, {-72.0, 10.0}}, -23.0, -23.0},
                    // 27 blocks wholly in the tone, and 6 that take in a quarter to three
                    // quarters of it: 10 log10(30 / 33) below the tone.
                    meter_case{"silence_round_a_tone", 22050, {{-200.0, 2.0}, {-20.0, 3.0}, {-200.0, 2.0}}, -20.41, -20.0}),
    [](const testing::TestParamInfo<meter_case>& info) { return info.param.name; });

TEST(LoudnessMeter, SilenceHasNoLoudness)
{
    const std::vector<int16_t> s(4000, 0);
    EXPECT_EQ(integrated_loudness(sound{s, 2, RATE}), NO_LOUDNESS);
    EXPECT_EQ(loudest_window(sound{s, 2, RATE}, 0.1), NO_LOUDNESS);
}

TEST(Spectrum, SharesAndFindsTheTones)
{
    // Equal sines at 65 Hz and 4 kHz: half the energy above 2 kHz, the low one found.
    std::vector<int16_t> s;
    for (int i = 0; i < RATE * 2; ++i) {
        const double t = static_cast<double>(i) / RATE;
        s.push_back(static_cast<int16_t>(std::lround(
            8000.0 * (std::sin(2.0 * std::numbers::pi * 65.0 * t) + std::sin(2.0 * std::numbers::pi * 4000.0 * t)))));
    }
    const std::vector<double> spectrum = power_spectrum(sound{s, 1, RATE}, 8192);
    EXPECT_NEAR(energy_share(spectrum, RATE, 2000.0, RATE), 0.5, 0.01);
    EXPECT_NEAR(energy_share(spectrum, RATE, 0.0, 50.0), 0.0, 0.01);
    EXPECT_NEAR(strongest_frequency(spectrum, RATE, 20.0, 200.0, 3.0), 65.0, 3.0);
}

TEST(LocalMeans, SeeAShiftOfTheShadingButNotADitherThatKeepsIt)
{
    picture flat{10, 10, std::vector<uint8_t>(300, 100)};
    picture lower = flat;
    for (uint8_t& v : lower.rgb) {
        v = 98;
    }
    // A checkerboard of 96 and 104: any 5 x 5 area holds 13 of one and 12 of the other.
    picture dithered = flat;
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            for (int c = 0; c < 3; ++c) {
                dithered.rgb[static_cast<std::size_t>((y * 10 + x) * 3 + c)] = (x + y) % 2 == 0 ? 96 : 104;
            }
        }
    }
    EXPECT_NEAR(local_mean_error(flat, flat)[3], 0.0, 1e-12);
    EXPECT_NEAR(local_mean_error(flat, lower)[3], 2.0, 1e-12);
    EXPECT_LT(local_mean_error(flat, dithered)[3], 0.8);
    EXPECT_EQ(colour_count(flat), 1);
    EXPECT_EQ(colour_count(dithered), 2);
}

// ---- The effects -----------------------------------------------------------------

struct effect_figures {
    double peak_dbfs;
    double integrated;
    double loudest_100ms;
};

// An effect's file, one channel. Played, it is on both sides and reads 3 LU more; the
// order of the effects is the same.
effect_figures measure_effect(int index)
{
    const wav_file w = read_wav(effect_path(EFFECT_CASES[index]));
    EXPECT_EQ(w.error, "") << EFFECT_CASES[index].name;
    const sound s{w.samples, 1, RATE};
    return {dbfs(peak_of(w.samples)), integrated_loudness(s), loudest_window(s, 0.1)};
}

class EffectLevels : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        for (int i = 0; i < NUM_SOUNDS; ++i) {
            levels[i] = measure_effect(i);
            const std::string name = EFFECT_CASES[i].name;
            figure(name + ": peak", levels[i].peak_dbfs, "dBFS");
            figure(name + ": integrated loudness", levels[i].integrated, "LUFS");
            figure(name + ": loudest 100 ms", levels[i].loudest_100ms, "LUFS");
        }
    }
    static effect_figures levels[NUM_SOUNDS];
};

effect_figures EffectLevels::levels[NUM_SOUNDS];

// Each size of rock sounds clearly louder than the next smaller one.
constexpr double MIN_ROCK_STEP_DB = 2.0;
constexpr double MAX_ROCK_STEP_DB = 3.5;
// The shot, heard most often, stays a few dB under the smallest rock.
constexpr double MIN_BULLET_BELOW_AST1_DB = 2.0;

TEST_F(EffectLevels, TheRocksRiseInAClearLadder)
{
    for (int index = SND_AST2; index <= SND_AST4; ++index) {
        const double step = levels[index].loudest_100ms - levels[index - 1].loudest_100ms;
        figure(std::string(EFFECT_CASES[index - 1].name) + " to " + EFFECT_CASES[index].name, step, "dB");
        EXPECT_GE(step, MIN_ROCK_STEP_DB) << EFFECT_CASES[index].name;
        EXPECT_LE(step, MAX_ROCK_STEP_DB) << EFFECT_CASES[index].name;
    }
}

TEST_F(EffectLevels, TheShotIsUnderTheSmallestRock)
{
    const double below = levels[SND_AST1].loudest_100ms - levels[SND_BULLET].loudest_100ms;
    figure("bullet under ast1", below, "dB");
    EXPECT_GE(below, MIN_BULLET_BELOW_AST1_DB);
}

TEST_F(EffectLevels, TheExplosionIsTheLoudestEffect)
{
    for (int i = 0; i < NUM_SOUNDS; ++i) {
        if (i != SND_EXPLODE) {
            EXPECT_GT(levels[SND_EXPLODE].loudest_100ms, levels[i].loudest_100ms + 1.0) << EFFECT_CASES[i].name;
        }
    }
}

// ---- The explosion's weight and grain ------------------------------------------------

// What a small speaker plays: its weight from 55 to 80 Hz, little of it below 50 Hz.
constexpr double MIN_BOOM_HZ = 55.0;
constexpr double MAX_BOOM_HZ = 80.0;
constexpr double MAX_SHARE_BELOW_50HZ = 0.05;

TEST(ExplosionSound, HasItsWeightWhereSmallSpeakersPlay)
{
    const wav_file w = read_wav(effect_path(EFFECT_CASES[SND_EXPLODE]));
    ASSERT_EQ(w.error, "");
    const std::vector<double> spectrum = power_spectrum(sound{w.samples, 1, RATE}, 16384);
    const double boom = strongest_frequency(spectrum, RATE, 20.0, 200.0, 4.0);
    const double below_50 = energy_share(spectrum, RATE, 0.0, 50.0);
    figure("explode: strongest low frequency", boom, "Hz");
    figure("explode: energy below 50 Hz", below_50 * 100.0, "%");
    EXPECT_GE(boom, MIN_BOOM_HZ);
    EXPECT_LE(boom, MAX_BOOM_HZ);
    EXPECT_LE(below_50, MAX_SHARE_BELOW_50HZ);
}

// A single-sample click stands out from both its neighbours far more than the samples
// round it do: each sample's distance from the mean of its two neighbours, against the
// typical such distance within a millisecond either side. Filtered noise stays within
// a few times that; a lone click in a darker roar lies many times above.
constexpr double MAX_LONE_SAMPLE_RATIO = 8.0;

TEST(ExplosionSound, CracklesAreFilteredBurstsNotLoneSamples)
{
    const wav_file w = read_wav(effect_path(EFFECT_CASES[SND_EXPLODE]));
    ASSERT_EQ(w.error, "");
    const std::vector<int16_t>& x = w.samples;
    std::vector<double> jump(x.size(), 0.0);
    for (std::size_t i = 1; i + 1 < x.size(); ++i) {
        jump[i] = x[i] - (x[i - 1] + x[i + 1]) / 2.0;
    }
    std::vector<double> sums(x.size() + 1, 0.0);
    for (std::size_t i = 0; i < x.size(); ++i) {
        sums[i + 1] = sums[i] + jump[i] * jump[i];
    }
    const std::size_t reach = RATE / 1000;
    // Below this, a jump is too small to hear as a click whatever lies round it.
    const double floor = peak_of(x) * 0.002;
    double worst = 0.0;
    std::size_t worst_at = 0;
    for (std::size_t i = reach + 1; i + reach + 1 < x.size(); ++i) {
        // The millisecond either side, less the sample and the two neighbours it moves.
        const double round = sums[i + reach + 1] - sums[i - reach] - (sums[i + 2] - sums[i - 1]);
        const double typical = std::max(floor, std::sqrt(round / static_cast<double>(2 * reach - 2)));
        if (std::fabs(jump[i]) / typical > worst) {
            worst = std::fabs(jump[i]) / typical;
            worst_at = i;
        }
    }
    figure("explode: loneliest sample against those round it", worst, "");
    EXPECT_LE(worst, MAX_LONE_SAMPLE_RATIO) << "at " << static_cast<double>(worst_at) / RATE << " s";
}

// ---- A death ---------------------------------------------------------------------

// The game-over phrase waits, silent, for the explosion to be heard first; three copies
// together reach about as high as the explosion does.
constexpr double MIN_GAMEOVER_SILENCE_SECONDS = 0.2;
constexpr double MAX_COPIES_FROM_EXPLOSION_DB = 2.0;

TEST(GameOverSound, WaitsForTheExplosionAndThreeCopiesMatchIt)
{
    const wav_file gameover = read_wav(effect_path(EFFECT_CASES[SND_GAMEOVER]));
    const wav_file explosion = read_wav(effect_path(EFFECT_CASES[SND_EXPLODE]));
    ASSERT_EQ(gameover.error, "");
    ASSERT_EQ(explosion.error, "");
    const auto [first, last] = sounding_span(gameover.samples, peak_of(gameover.samples) / 100);
    const double silence = static_cast<double>(first) / RATE;
    const double copies = dbfs(3.0 * peak_of(gameover.samples)) - dbfs(peak_of(explosion.samples));
    figure("gameover: silence before the phrase", silence, "s");
    figure("gameover: three copies' peak against the explosion's", copies, "dB");
    EXPECT_GE(silence, MIN_GAMEOVER_SILENCE_SECONDS);
    EXPECT_LE(std::fabs(copies), MAX_COPIES_FROM_EXPLOSION_DB);
}

// What the mixer makes of the sounds that start in the frame of the last death.
struct death_case {
    const char* name;
    bool thrusting; // the ship died with thrust held: the engine plays on
};

void PrintTo(const death_case& c, std::ostream* out)
{
    *out << c.name;
}

class DeathMix : public testing::TestWithParam<death_case> {};

TEST_P(DeathMix, HasNoClippedSample)
{
    disk_mixer mixer(GetParam().name);
    ASSERT_TRUE(mixer.is_open()) << SDL_GetError();
    Mix_Chunk* chunks[NUM_SOUNDS] = {};
    for (const int i : {SND_THRUST, SND_EXPLODE, SND_GAMEOVER}) {
        chunks[i] = Mix_LoadWAV_RW(SDL_RWFromFile(effect_path(EFFECT_CASES[i]).c_str(), "rb"), 1);
        ASSERT_NE(chunks[i], nullptr) << Mix_GetError();
    }
    // The engine swells at its ends: started with the explosion, its loudest part meets
    // the explosion's.
    SDL_LockAudio();
    if (GetParam().thrusting) {
        Mix_PlayChannelTimed(-1, chunks[SND_THRUST], 0, -1);
    }
    // As the game does it in one frame: the explosion, then three game-over plays.
    EXPECT_GE(Mix_PlayChannelTimed(-1, chunks[SND_EXPLODE], 0, -1), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(Mix_PlayChannelTimed(-1, chunks[SND_GAMEOVER], 0, -1), 0);
    }
    SDL_UnlockAudio();
    for (int tries = 0; tries < 4000 && Mix_Playing(-1) != 0; ++tries) {
        SDL_Delay(5);
    }
    mixer.capture();
    const std::vector<int16_t> mixed = mixer.mixed();
    for (Mix_Chunk* c : chunks) {
        Mix_FreeChunk(c);
    }
    const int clipped = clipped_samples(mixed);
    figure(std::string(GetParam().name) + ": clipped samples", clipped, "");
    figure(std::string(GetParam().name) + ": peak", dbfs(peak_of(mixed)), "dBFS");
    EXPECT_EQ(clipped, 0);
    const wav_file gameover = read_wav(effect_path(EFFECT_CASES[SND_GAMEOVER]));
    EXPECT_GE(peak_of(mixed), 3 * peak_of(gameover.samples) * 95 / 100) << "the copies did not play together";
}

INSTANTIATE_TEST_SUITE_P(LastLife, DeathMix,
                         testing::Values(death_case{"explosion_and_three_gameovers", false},
                                         death_case{"the_same_over_the_engine", true}),
                         [](const testing::TestParamInfo<death_case>& info) { return info.param.name; });

// ---- Thrust held down --------------------------------------------------------------

// The game restarts the engine once channel 0 is idle: the rest of the mixer's buffer of
// 512 frames, and the next, may pass in silence first.
constexpr std::size_t RESTART_GAP = 512;
constexpr double LEVEL_WINDOW_SECONDS = 0.05;
constexpr double MAX_RESTART_DIP_DB = 3.0;
constexpr double MAX_DC_SHARE = 0.001; // of full scale

TEST(HeldThrust, RestartsWithoutAHoleAfterOneBuffer)
{
    const wav_file w = read_wav(effect_path(EFFECT_CASES[SND_THRUST]));
    ASSERT_EQ(w.error, "");
    const std::vector<int16_t> gap(RESTART_GAP, 0);
    const std::vector<int16_t> held = joined({w.samples, gap, w.samples, gap, w.samples});
    const auto window = static_cast<std::size_t>(LEVEL_WINDOW_SECONDS * RATE);
    const std::size_t step = RATE / 1000;
    std::vector<double> levels;
    for (std::size_t at = 0; at + window <= held.size(); at += step) {
        levels.push_back(dbfs(rms_of(held, at, at + window)));
    }
    std::vector<double> sorted = levels;
    std::sort(sorted.begin(), sorted.end());
    const double usual = sorted[sorted.size() / 2];
    // Every window that takes in a restart, and every other, against the usual level.
    double deepest = 0.0;
    double highest = 0.0;
    for (const double level : levels) {
        deepest = std::max(deepest, usual - level);
        highest = std::max(highest, level - usual);
    }
    figure("thrust: deepest dip across a restart after 512 frames", deepest, "dB");
    figure("thrust: highest rise", highest, "dB");
    EXPECT_LE(deepest, MAX_RESTART_DIP_DB);
    EXPECT_LE(highest, MAX_RESTART_DIP_DB);
}

TEST(HeldThrust, HasNoOffset)
{
    const wav_file w = read_wav(effect_path(EFFECT_CASES[SND_THRUST]));
    ASSERT_EQ(w.error, "");
    double sum = 0.0;
    for (const int16_t v : w.samples) {
        sum += v;
    }
    const double offset = std::fabs(sum / static_cast<double>(w.samples.size())) / 32768.0;
    figure("thrust: offset", offset * 100.0, "% of full scale");
    EXPECT_LE(offset, MAX_DC_SHARE);
}

// ---- The extra life --------------------------------------------------------------

// The chime dies away by itself before the file ends, instead of being cut off.
constexpr double MIN_RING_OUT_DB = 40.0;

TEST(ExtraLifeSound, RingsOut)
{
    const wav_file w = read_wav(effect_path(EFFECT_CASES[SND_EXTRALIFE]));
    ASSERT_EQ(w.error, "");
    const auto window = static_cast<std::size_t>(LEVEL_WINDOW_SECONDS * RATE);
    const std::size_t n = w.samples.size();
    double loudest = 0.0;
    for (std::size_t at = 0; at + window <= n; at += window / 2) {
        loudest = std::max(loudest, rms_of(w.samples, at, at + window));
    }
    // The last window before the final fade, which the file's end always has.
    const std::size_t fade = RATE * 6 / 1000;
    const double tail = rms_of(w.samples, n - fade - window, n - fade);
    const double ring_out = dbfs(loudest) - dbfs(tail);
    figure("extralife: its last 50 ms under its loudest", ring_out, "dB");
    EXPECT_GE(ring_out, MIN_RING_OUT_DB);
}

} // namespace

// ---- The music ---------------------------------------------------------------------

// One whole loop as SDL_mixer and libmikmod play it in the game, from its first sound.
class MusicAsPlayed : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        shape = shape_of_song();
        disk_mixer mixer("music-measure");
        ASSERT_TRUE(mixer.is_open()) << SDL_GetError();
        Mix_Music* music = Mix_LoadMUS(data_path(MUSIC_FILE).c_str());
        ASSERT_NE(music, nullptr) << Mix_GetError();
        ASSERT_EQ(Mix_PlayMusic(music, -1), 0) << Mix_GetError();
        const double loop = shape.loop_seconds();
        ASSERT_TRUE(wait_for_audio(mixer, static_cast<double>(mixer.written()) / (RATE * FRAME_BYTES) + loop + 2.0));
        mixer.capture();
        const std::vector<int16_t> mixed = mixer.mixed();
        Mix_FreeMusic(music);
        const std::size_t first = sounding_span(mixed, 64).first & ~std::size_t{1};
        const std::size_t length = static_cast<std::size_t>(loop * RATE) * 2;
        ASSERT_LE(first + length, mixed.size());
        song.assign(mixed.begin() + static_cast<std::ptrdiff_t>(first),
                    mixed.begin() + static_cast<std::ptrdiff_t>(first + length));
    }
    static void TearDownTestSuite() { song.clear(); }

    static song_shape shape;
    static std::vector<int16_t> song;
};

song_shape MusicAsPlayed::shape;
std::vector<int16_t> MusicAsPlayed::song;

// Quiet interludes against full closing sections: a spread a player feels.
constexpr double MIN_SECTION_SPREAD_LU = 3.0;
// Bright enough to carry on a small speaker.
constexpr double MIN_SHARE_ABOVE_2KHZ = 0.02;

TEST_F(MusicAsPlayed, SectionsDifferInLoudness)
{
    ASSERT_FALSE(song.empty());
    const auto section = static_cast<std::size_t>(shape.section_seconds * RATE) * 2;
    double loudest = NO_LOUDNESS;
    double quietest = 0.0;
    for (int i = 0; i < shape.orders; ++i) {
        const std::span<const int16_t> part(song.data() + static_cast<std::size_t>(i) * section, section);
        const double l = integrated_loudness(sound{part, 2, RATE});
        figure("music: section " + std::to_string(i), l, "LUFS");
        loudest = std::max(loudest, l);
        quietest = std::min(quietest, l);
    }
    figure("music: whole loop", integrated_loudness(sound{song, 2, RATE}), "LUFS");
    figure("music: loudest section over the quietest", loudest - quietest, "LU");
    EXPECT_GE(loudest - quietest, MIN_SECTION_SPREAD_LU);
}

TEST_F(MusicAsPlayed, CarriesEnergyAbove2kHz)
{
    ASSERT_FALSE(song.empty());
    const std::vector<double> spectrum = power_spectrum(sound{song, 2, RATE}, 4096);
    const double above = energy_share(spectrum, RATE, 2000.0, RATE);
    figure("music: energy below 200 Hz", energy_share(spectrum, RATE, 0.0, 200.0) * 100.0, "%");
    figure("music: energy above 2 kHz", above * 100.0, "%");
    EXPECT_GE(above, MIN_SHARE_ABOVE_2KHZ);
}

// ---- The background on a 16-bit screen ---------------------------------------------

// Every pixel's components scaled back to 8 bits as SDL 1.2 does when it blits a
// surface to a deeper one: the bits shifted up, the low ones left 0.
picture picture_of(SDL_Surface* s)
{
    picture p{s->w, s->h, {}};
    const SDL_PixelFormat* f = s->format;
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        const auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < s->w; ++x) {
            Uint32 pixel = 0;
            if (f->BytesPerPixel == 2) {
                Uint16 v = 0;
                std::memcpy(&v, row + 2 * x, 2);
                pixel = v;
            } else {
                std::memcpy(&pixel, row + 4 * x, 4);
            }
            p.rgb.push_back(static_cast<uint8_t>(((pixel & f->Rmask) >> f->Rshift) << f->Rloss));
            p.rgb.push_back(static_cast<uint8_t>(((pixel & f->Gmask) >> f->Gshift) << f->Gloss));
            p.rgb.push_back(static_cast<uint8_t>(((pixel & f->Bmask) >> f->Bshift) << f->Bloss));
        }
    }
    SDL_UnlockSurface(s);
    return p;
}

// The background converted to a surface of the given layout, as SDL converts it.
picture background_as(int bits, Uint32 r, Uint32 g, Uint32 b)
{
    SDL_Surface* image = SDL_LoadBMP_RW(SDL_RWFromFile(data_path("images/redspot-e.bmp").c_str(), "rb"), 1);
    EXPECT_NE(image, nullptr) << SDL_GetError();
    if (image == nullptr) {
        return {};
    }
    SDL_Surface* target = SDL_CreateRGBSurface(SDL_SWSURFACE, image->w, image->h, bits, r, g, b, 0);
    SDL_BlitSurface(image, nullptr, target, nullptr);
    const picture p = picture_of(target);
    SDL_FreeSurface(target);
    SDL_FreeSurface(image);
    return p;
}

// The 24-bit picture as made, and as the handheld's RGB565 screen shows it.
constexpr double MAX_LOCAL_MEAN_ERROR = 1.0;

TEST(BackgroundAt16Bits, KeepsItsShading)
{
    const picture made = background_as(32, 0xFF0000, 0x00FF00, 0x0000FF);
    const picture shown = background_as(16, 0xF800, 0x07E0, 0x001F);
    ASSERT_EQ(made.rgb.size(), 320u * 240u * 3u);
    ASSERT_EQ(shown.rgb.size(), made.rgb.size());
    const std::array<double, 4> error = local_mean_error(made, shown);
    figure("background: colours at 24 bits", colour_count(made), "");
    figure("background: colours at RGB565", colour_count(shown), "");
    figure("background: 5 x 5 mean off at RGB565, red", error[0], "levels");
    figure("background: 5 x 5 mean off at RGB565, green", error[1], "levels");
    figure("background: 5 x 5 mean off at RGB565, blue", error[2], "levels");
    figure("background: 5 x 5 mean off at RGB565, all", error[3], "levels");
    EXPECT_LE(error[3], MAX_LOCAL_MEAN_ERROR);
}

// The ship's dark edges are (0, 0, 192): on a sky of nearly their own hue they vanish,
// however much darker the sky is.
constexpr double SHIP_EDGE_HUE = 240.0;
constexpr double SHIP_HUE_REACH = 30.0;
constexpr double MAX_SHARE_NEAR_SHIP_HUE = 0.05;

TEST(BackgroundAtTheShip, KeepsAwayFromTheHueOfItsBlueEdges)
{
    const picture made = background_as(32, 0xFF0000, 0x00FF00, 0x0000FF);
    ASSERT_EQ(made.rgb.size(), 320u * 240u * 3u);
    const double near = share_near_hue(made, SHIP_EDGE_HUE, SHIP_HUE_REACH);
    figure("background: share within 30 degrees of the ship's blue", near * 100.0, "%");
    EXPECT_LE(near, MAX_SHARE_NEAR_SHIP_HUE);
}
