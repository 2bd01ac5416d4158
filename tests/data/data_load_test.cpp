// The data files load through the game's own start-up calls and hold what the game needs.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

#include "data_files.h"

namespace {

// ---- The background -------------------------------------------------------------

constexpr const char* BACKGROUND = "images/redspot-e.bmp";
// Both 320 and 240 divide by 8, so 40 x 30 blocks cover the picture with no strip left over.
constexpr int BLOCK = 8;
// White lines must stand out against the brightest 8 x 8 area, black shadows against
// the darkest; only lone star pixels may be brighter than a line could stand out on.
constexpr int MAX_BLOCK_LUMINANCE = 100;
constexpr int MIN_BLOCK_LUMINANCE = 10;
constexpr int BRIGHT_PIXEL = 110;
constexpr int MAX_BRIGHT_PIXELS = 60;

// Holds SDL's video for one test. The destructor shuts SDL down even when a failed ASSERT returns
// early, so a test declares it before the surfaces it uses.
struct video_session {
    video_session()
    {
        // SDL reads the driver's name while it initialises, so this comes before SDL_Init. The
        // dummy driver needs no display.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ok = SDL_Init(SDL_INIT_VIDEO) == 0 && SDL_SetVideoMode(320, 240, 16, SDL_SWSURFACE) != nullptr;
    }
    ~video_session() { SDL_Quit(); }
    bool ok = false;
};

SDL_Surface* load_background()
{
    // The final 1 makes SDL close the file stream; the surface belongs to the caller, who frees
    // it.
    return SDL_LoadBMP_RW(SDL_RWFromFile(data_path(BACKGROUND).c_str(), "rb"), 1);
}

// Luminance 0-255 of every pixel of a 24-bit surface, row by row.
std::vector<int> luminance_of(SDL_Surface* s)
{
    std::vector<int> lum;
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        // Rows are found by pitch, not by 3 x w, because SDL may pad the end of a row.
        const auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < s->w; ++x) {
            Uint8 r = 0, g = 0, b = 0;
            const Uint32 pixel = static_cast<Uint32>(row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16);
            SDL_GetRGB(pixel, s->format, &r, &g, &b);
            // The weights add up to 256, so the shift by 8 brings the sum back to 0-255: white
            // gives 255, pure green 150 x 255 / 256 = 149.
            lum.push_back((77 * r + 150 * g + 29 * b) >> 8);
        }
    }
    SDL_UnlockSurface(s);
    return lum;
}

TEST(Background, LoadsAndConvertsLikeTheStartUp)
{
    video_session video;
    ASSERT_TRUE(video.ok) << SDL_GetError();
    SDL_Surface* image = load_background();
    ASSERT_NE(image, nullptr) << SDL_GetError();
    EXPECT_EQ(image->w, 320);
    EXPECT_EQ(image->h, 240);
    EXPECT_EQ(image->format->BitsPerPixel, 24);
    // SDL_DisplayFormat copies into the layout of the current video mode, so it needs the mode
    // that video_session set. The copy is a second surface with its own release.
    SDL_Surface* converted = SDL_DisplayFormat(image);
    ASSERT_NE(converted, nullptr) << SDL_GetError();
    EXPECT_EQ(converted->w, 320);
    EXPECT_EQ(converted->h, 240);
    EXPECT_EQ(converted->format->BitsPerPixel, SDL_GetVideoSurface()->format->BitsPerPixel);
    SDL_FreeSurface(converted);
    SDL_FreeSurface(image);
}

TEST(Background, IsAnUncompressedBottomUpBitmapOfExactSize)
{
    const std::vector<uint8_t> b = read_bytes(data_path(BACKGROUND));
    // The headers take 14 + 40 = 54 bytes. A row is 320 x 3 = 960 bytes, already a multiple of
    // four, so the format adds no padding.
    ASSERT_EQ(b.size(), 54u + 960u * 240u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(le32(b, 10), 54u);  // pixel data offset
    EXPECT_EQ(le32(b, 14), 40u);  // info header size
    EXPECT_EQ(le32(b, 18), 320u); // width
    EXPECT_EQ(le32(b, 22), 240u); // height, positive: bottom row first
    EXPECT_EQ(le32(b, 30), 0u);   // no compression
}

// Loads the picture afresh for each test and keeps only its size and luminances, so no surface
// outlives SetUp. If an ASSERT fails there, googletest skips the test's body.
class BackgroundPixels : public testing::Test {
protected:
    void SetUp() override
    {
        SDL_Surface* image = load_background();
        ASSERT_NE(image, nullptr) << SDL_GetError();
        // luminance_of steps three bytes a pixel, so another depth must stop here.
        ASSERT_EQ(image->format->BitsPerPixel, 24);
        w = image->w;
        h = image->h;
        lum = luminance_of(image);
        SDL_FreeSurface(image);
    }

    double block_mean(int bx, int by) const
    {
        int sum = 0;
        for (int y = by; y < by + BLOCK; ++y) {
            for (int x = bx; x < bx + BLOCK; ++x) {
                sum += lum[static_cast<std::size_t>(y * w + x)];
            }
        }
        // The fraction matters at the limits: a sum of 6401 gives 100.02 and fails a limit of 100,
        // where whole-number division would pass it. The caller keeps the block inside the
        // picture.
        return sum / static_cast<double>(BLOCK * BLOCK);
    }

    int w = 0;
    int h = 0;
    std::vector<int> lum;
};

TEST_F(BackgroundPixels, EveryAreaLeavesRoomForWhiteLinesAndBlackShadows)
{
    // Each starts at the opposite end of the scale, so the first block replaces both.
    double brightest = 0.0;
    double darkest = 255.0;
    for (int by = 0; by + BLOCK <= h; by += BLOCK) {
        for (int bx = 0; bx + BLOCK <= w; bx += BLOCK) {
            const double m = block_mean(bx, by);
            EXPECT_LE(m, MAX_BLOCK_LUMINANCE) << "too bright for white lines at " << bx << "," << by;
            EXPECT_GE(m, MIN_BLOCK_LUMINANCE) << "too dark for black shadows at " << bx << "," << by;
            brightest = std::max(brightest, m);
            darkest = std::min(darkest, m);
        }
    }
    // A picture, not a flat fill: the areas differ clearly.
    EXPECT_GE(brightest - darkest, 30.0);
}

TEST_F(BackgroundPixels, OnlyLoneStarPixelsAreBright)
{
    int bright = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Exactly 110 still counts as dark; the neighbours below are held to the same limit.
            if (lum[static_cast<std::size_t>(y * w + x)] <= BRIGHT_PIXEL) {
                continue;
            }
            ++bright;
            // Only the four side neighbours count, so bright pixels may touch at a corner. Two
            // side by side fail twice, once from each.
            for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const int nx = x + dx;
                const int ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < w && ny < h) {
                    EXPECT_LE(lum[static_cast<std::size_t>(ny * w + nx)], BRIGHT_PIXEL)
                        << "bright patch at " << x << "," << y;
                }
            }
        }
    }
    EXPECT_LE(bright, MAX_BRIGHT_PIXELS);
    EXPECT_GE(bright, 5) << "a star field has a few bright stars";
}

// ---- The effects ----------------------------------------------------------------

class Effect : public testing::TestWithParam<effect_case> {};

TEST_P(Effect, IsMono16BitPcmAt22050Hz)
{
    const wav_file w = read_wav(effect_path(GetParam()));
    // After a failed parse the fields may be zero or half filled, so the error is checked before
    // them.
    ASSERT_EQ(w.error, "");
    EXPECT_EQ(w.format_tag, 1);
    EXPECT_EQ(w.channels, 1);
    EXPECT_EQ(w.rate, RATE);
    EXPECT_EQ(w.bits, 16);
    EXPECT_EQ(w.block_align, 2);
    EXPECT_EQ(w.byte_rate, RATE * 2);
}

TEST_P(Effect, LastsAsLongAsItsEvent)
{
    const wav_file w = read_wav(effect_path(GetParam()));
    ASSERT_EQ(w.error, "");
    // The limits are inclusive. For the bullet, 0.05 to 0.13 s at 22050 Hz means 1103 to 2866
    // samples.
    EXPECT_GE(seconds_of(w), GetParam().min_seconds);
    EXPECT_LE(seconds_of(w), GetParam().max_seconds);
}

TEST_P(Effect, IsAudibleWithHeadroom)
{
    const wav_file w = read_wav(effect_path(GetParam()));
    ASSERT_EQ(w.error, "");
    const double peak = dbfs(peak_of(w.samples));
    EXPECT_LE(peak, GetParam().max_peak_db);
    // -14 dBFS is a peak of about 6540. A silent file reads -200 and fails here, though it passes
    // the upper limit.
    EXPECT_GE(peak, -14.0);
}

TEST_P(Effect, StartsAndEndsWithoutAClick)
{
    const wav_file w = read_wav(effect_path(GetParam()));
    // Asks each effect for 2205 samples, a tenth of a second. That also guarantees that front(),
    // back() and the two cuts below stay inside the vector.
    ASSERT_GE(w.samples.size(), static_cast<std::size_t>(RATE / 10));
    const int peak = peak_of(w.samples);
    EXPECT_LE(std::abs(w.samples.front()), 64);
    EXPECT_LE(std::abs(w.samples.back()), 64);
    // Within the first and the last millisecond the sound is still well below its peak.
    const std::size_t ms = RATE / 1000;
    // A millisecond is taken as 22 samples, 22050 / 1000 rounded down. A fifth of the peak is
    // about 14 dB under it.
    const std::vector<int16_t> head(w.samples.begin(), w.samples.begin() + ms);
    const std::vector<int16_t> tail(w.samples.end() - ms, w.samples.end());
    EXPECT_LE(peak_of(head), peak / 5);
    EXPECT_LE(peak_of(tail), peak / 5);
}

TEST_P(Effect, LoadsLikeTheStartUpWithoutResampling)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(open_mixer()) << SDL_GetError();
    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromFile(effect_path(GetParam()).c_str(), "rb"), 1);
    ASSERT_NE(chunk, nullptr) << Mix_GetError();
    const wav_file w = read_wav(effect_path(GetParam()));
    // Converted to 16-bit stereo at the same rate: four bytes for every mono sample.
    EXPECT_EQ(chunk->alen, w.samples.size() * 4);
    // The chunk is released while the mixer that loaded it is still open.
    Mix_FreeChunk(chunk);
    close_mixer();
}

INSTANTIATE_TEST_SUITE_P(AllNine, Effect, testing::ValuesIn(EFFECT_CASES), effect_case_name);

// Zero crossings a second: a rough measure of how high a sound is.
double crossing_rate(const std::vector<int16_t>& s, std::size_t from, std::size_t to)
{
    int crossings = 0;
    // Each sample is compared with the one before it, hence the start at from + 1. Zero counts as
    // positive, so a touch of zero from above is no crossing.
    for (std::size_t i = from + 1; i < to; ++i) {
        crossings += (s[i - 1] < 0) != (s[i] < 0);
    }
    // A wave crosses zero twice a cycle, so a 1000 Hz tone gives about 2000. The range must not be
    // empty, and the samples are taken to be at RATE.
    return crossings * static_cast<double>(RATE) / static_cast<double>(to - from);
}

wav_file effect(int index)
{
    return read_wav(effect_path(EFFECT_CASES[index]));
}

TEST(RockSounds, GrowLongerAndLowerWithTheRock)
{
    // Each rock is compared with the one before it in the table, so the rock sounds must stay
    // consecutive and ordered by size.
    for (int index = SND_AST2; index <= SND_AST4; ++index) {
        const wav_file smaller = effect(index - 1);
        const wav_file bigger = effect(index);
        ASSERT_EQ(smaller.error, "");
        ASSERT_EQ(bigger.error, "");
        const char* name = EFFECT_CASES[index].name;
        EXPECT_GT(seconds_of(bigger), seconds_of(smaller)) << name;
        // At least 15 % fewer crossings: against 4000 a second for the smaller rock, the bigger
        // one must stay under 3400.
        EXPECT_LT(crossing_rate(bigger.samples, 0, bigger.samples.size()),
                  crossing_rate(smaller.samples, 0, smaller.samples.size()) * 0.85)
            << name;
    }
}

TEST(ThrustSound, KeepsOneLevelSoCopiesJoinSeamlessly)
{
    const wav_file w = effect(SND_THRUST);
    ASSERT_EQ(w.error, "");
    const std::size_t n = w.samples.size();
    // 441 samples, or 20 ms.
    const std::size_t window = RATE / 50;
    const double body = rms_of(w.samples, window, n - window);
    // The first and last windows are left out, here and in the body's level, so a fade at either
    // end does not count. The join below tests those ends.
    for (std::size_t at = window; at + 2 * window <= n; at += window) {
        const double level = rms_of(w.samples, at, at + window);
        EXPECT_NEAR(dbfs(level), dbfs(body), 3.0) << "at sample " << at;
    }
    // Two copies back to back: the join dips no deeper than an ordinary stretch does.
    std::vector<int16_t> twice(w.samples);
    twice.insert(twice.end(), w.samples.begin(), w.samples.end());
    // The stretch is 882 samples, the last 441 of one copy and the first 441 of the next. 3 dB is
    // a factor of about 1.4 in amplitude.
    EXPECT_GE(dbfs(rms_of(twice, n - window, n + window)), dbfs(body) - 3.0);
}

TEST(GameOverSound, ThreeCopiesTogetherStayBelowFullScale)
{
    const wav_file w = effect(SND_GAMEOVER);
    ASSERT_EQ(w.error, "");
    // The largest peak that passes is 10922, as 3 x 10922 = 32766.
    EXPECT_LT(3 * peak_of(w.samples), 32767);
}

TEST(ExtraLifeSound, Rises)
{
    const wav_file w = effect(SND_EXTRALIFE);
    ASSERT_EQ(w.error, "");
    const std::size_t n = w.samples.size();
    const std::size_t opening = RATE * 8 / 100;
    // Compares the last 60 % of the chime with its first 1764 samples, 80 ms. Rates, not counts,
    // are compared because the stretches differ in length.
    EXPECT_GT(crossing_rate(w.samples, n * 4 / 10, n), crossing_rate(w.samples, 0, opening) * 1.5);
}

// ---- The music ------------------------------------------------------------------

TEST(Music, LoadsLikeTheStartUpAsAModule)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(open_mixer()) << SDL_GetError();
    Mix_Music* music = Mix_LoadMUS(data_path(MUSIC_FILE).c_str());
    ASSERT_NE(music, nullptr) << Mix_GetError();
    EXPECT_EQ(Mix_GetMusicType(music), MUS_MOD);
    EXPECT_EQ(Mix_PlayMusic(music, -1), 0) << Mix_GetError();
    // The music was started with endless repeats, so it is halted before it is freed, and freed
    // before the mixer closes.
    Mix_HaltMusic();
    Mix_FreeMusic(music);
    close_mixer();
}

// Orders name existing patterns; every pointer leads to its block inside the file;
// every pattern unpacks to exactly 64 rows that end where its length says.
TEST(Music, PointersAndPatternsHoldTogether)
{
    const std::vector<uint8_t> b = read_bytes(data_path(MUSIC_FILE));
    // 0x60 bytes is the fixed part of the S3M header; the order list starts right after it.
    ASSERT_GE(b.size(), 0x60u);
    ASSERT_EQ(std::string(b.begin() + 0x2C, b.begin() + 0x30), "SCRM");
    const std::size_t orders = le16(b, 0x20);
    const std::size_t instruments = le16(b, 0x22);
    const std::size_t patterns = le16(b, 0x24);
    EXPECT_EQ(orders % 2, 0u);
    for (std::size_t i = 0; i < orders; ++i) {
        const uint8_t order = b[0x60 + i];
        // 254 and 255 are S3M's markers for a skipped order and the song's end, not pattern
        // numbers.
        EXPECT_TRUE(order < patterns || order == 254 || order == 255) << "order " << i;
    }
    // Two-byte pointers follow the orders, those of the instruments first and then those of the
    // patterns.
    const std::size_t pointers = 0x60 + orders;
    ASSERT_LE(pointers + 2 * (instruments + patterns), b.size());
    for (std::size_t i = 0; i < instruments; ++i) {
        // Pointers count units of 16 bytes: 0x0010 leads to offset 0x100.
        const std::size_t at = le16(b, pointers + 2 * i) * 16;
        ASSERT_LE(at + 0x50, b.size());
        EXPECT_EQ(std::string(b.begin() + at + 0x4C, b.begin() + at + 0x50), "SCRS") << "instrument " << i;
        // The sample's address has 24 bits, its high byte stored ahead of the low word, and also
        // counts units of 16 bytes.
        const std::size_t data = (static_cast<std::size_t>(b[at + 0x0D]) << 16 | le16(b, at + 0x0E)) * 16;
        const std::size_t length = le32(b, at + 0x10);
        // The length is in samples, so a 16-bit instrument takes twice as many bytes.
        const std::size_t bytes_per_sample = (b[at + 0x1F] & 4) != 0 ? 2 : 1;
        EXPECT_LE(data + length * bytes_per_sample, b.size()) << "instrument " << i;
    }
    for (std::size_t p = 0; p < patterns; ++p) {
        const std::size_t at = le16(b, pointers + 2 * (instruments + p)) * 16;
        ASSERT_LE(at + 2, b.size());
        // The length word counts itself, so the end is measured from at, while the packed rows
        // start two bytes later.
        const std::size_t end = at + le16(b, at);
        ASSERT_LE(end, b.size()) << "pattern " << p;
        std::size_t pos = at + 2;
        int rows = 0;
        while (pos < end) {
            const uint8_t what = b[pos++];
            // A zero byte closes a row, even one with no notes.
            if (what == 0) {
                ++rows;
                continue;
            }
            // The flags tell how many bytes follow: two for note and instrument, one for volume,
            // two for an effect and its parameter. 0xE0 sets all three and skips 5; 0x40 alone
            // skips 1.
            pos += ((what & 0x20) != 0 ? 2 : 0) + ((what & 0x40) != 0 ? 1 : 0) + ((what & 0x80) != 0 ? 2 : 0);
        }
        // A last entry that is cut short carries pos past end, which stops the loop and shows up
        // here.
        EXPECT_EQ(pos, end) << "pattern " << p;
        // shape_of_song also counts on 64 rows to a pattern.
        EXPECT_EQ(rows, 64) << "pattern " << p;
    }
}

} // namespace
