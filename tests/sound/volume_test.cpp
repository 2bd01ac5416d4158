// The system volume against the fake mixer device, and the effects and music through a dummy audio device.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>

#include "harness.h"
#include "sound/sound.h"

namespace {

namespace fs = std::filesystem;

// Matches the form of the numbers in the fake device's log, so O_WRONLY reads "0x1".
std::string hex(unsigned long value)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", value);
    return text;
}

// What one successful call must do to the device.
std::vector<std::string> one_call(int level)
{
    // The level is the word as sent, not the 0 to 100 value: callers multiply by 257, which puts
    // the same number in both bytes, so 50 becomes 12850. Tests compare the whole log, so an extra
    // or missing call fails too.
    return {
        "open flags=" + hex(O_WRONLY),
        "ioctl request=0xc0044d00 level=" + std::to_string(level),
        "close",
    };
}

// Each test gets its own device log and a device that is there and willing.
class MixerDevice : public testing::Test {
protected:
    void SetUp() override
    {
        log = logs.path / "mixer";
        setenv("FAKE_MIXER_LOG", log.c_str(), 1);
        // The environment belongs to the whole process, so a failure switched on outside this test
        // would otherwise still be in force.
        unsetenv("FAKE_MIXER_ABSENT");
        unsetenv("FAKE_MIXER_REFUSE");
        // These tests open no SDL_mixer audio, and with sound off its volumes are left alone even
        // when the device fails.
        use_sound = 0;
        volume = START_VOLUME;
    }
    void TearDown() override
    {
        unsetenv("FAKE_MIXER_LOG");
        unsetenv("FAKE_MIXER_ABSENT");
        unsetenv("FAKE_MIXER_REFUSE");
    }
    // Reads everything logged since the test began. A test that wants only its latest calls
    // removes the log first.
    std::vector<std::string> calls() const { return harness::read_lines(log); }

    harness::temp_dir logs;
    fs::path log;
};

struct volume_case {
    int asked;
    int applied;
    int level_word;  // the applied level in both bytes
};

// Besides both ends and their neighbours, the table has the extreme ints, for which the clamp must
// work without overflowing. For 150 the applied level is 100, and 100 * 257 = 25700.
constexpr volume_case VOLUME_CASES[] = {
    {    150, 100, 25700},
    {     -5,   0,     0},
    {     50,  50, 12850},
    {    100, 100, 25700},
    {    101, 100, 25700},
    {      0,   0,     0},
    {      1,   1,   257},
    {     99,  99, 25443},
    {INT_MAX, 100, 25700},
    {INT_MIN,   0,     0},
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of volume_case.
void PrintTo(const volume_case& c, std::ostream* os)
{
    *os << c.asked;
}

// MixerDevice is a testing::Test already, so only the parameter interface is added. TestWithParam
// would bring in a second Test base.
class SetVolume : public MixerDevice, public testing::WithParamInterface<volume_case> {};

TEST_P(SetVolume, SendsTheClampedLevelInBothBytes)
{
    const volume_case& c = GetParam();
    EXPECT_EQ(dingux_setvolume(c.asked), c.applied);
    EXPECT_EQ(calls(), one_call(c.level_word));
}

INSTANTIATE_TEST_SUITE_P(Levels, SetVolume, testing::ValuesIn(VOLUME_CASES),
                         [](const testing::TestParamInfo<volume_case>& info) {
                             const int v = info.param.asked;
                             // Test names may not contain a minus sign, hence the word. The value
                             // is widened before it is negated because -INT_MIN does not fit in an
                             // int.
                             return (v < 0 ? "Minus" + std::to_string(-static_cast<long long>(v))
                                           : std::to_string(v));
                         });

TEST_F(MixerDevice, NoDeviceGivesMinusOneAndPrintsNothing)
{
    setenv("FAKE_MIXER_ABSENT", "1", 1);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Even -5, which would be applied as 0, must give -1: the failure value lies outside the range
    // of applied levels.
    const int results[] = {dingux_setvolume(150), dingux_setvolume(-5), dingux_setvolume(50)};
    // Both streams are given back before any check runs, so that a failed check can print its
    // message normally.
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    for (const int result : results) {
        EXPECT_EQ(result, -1);
    }
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    // A failed open is followed by neither a request nor a close, and each call tries the device
    // afresh.
    EXPECT_EQ(calls(), (std::vector<std::string>{"open absent", "open absent", "open absent"}));
}

TEST_F(MixerDevice, RefusedRequestGivesMinusOneAndStillCloses)
{
    setenv("FAKE_MIXER_REFUSE", "1", 1);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(dingux_setvolume(70), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The refused request is logged like an accepted one. The close after it shows that the
    // descriptor is not left open on the failure path.
    EXPECT_EQ(calls(), one_call(70 * 257));
}

struct step_case {
    const char* name;
    int volume_before;
    int delta;
    int volume_after;
};

// The steps at the top and at the bottom change nothing, yet the test still expects the unchanged
// level to be sent to the device.
constexpr step_case STEP_CASES[] = {
    {"UpFromStart",        50, +1,  51},
    {"DownFromStart",      50, -1,  49},
    {"UpToTop",            99, +1, 100},
    {"UpAtTop",           100, +1, 100},
    {"DownToBottom",        1, -1,   0},
    {"DownAtBottom",        0, -1,   0},
    {"DownFromTop",       100, -1,  99},
    {"UpFromBottom",        0, +1,   1},
};

void PrintTo(const step_case& c, std::ostream* os)
{
    *os << c.name;
}

class VolumeStep : public MixerDevice, public testing::WithParamInterface<step_case> {};

// The step passes the changed value, so every press moves the system level at once.
TEST_P(VolumeStep, PassesTheChangedValueWithinRange)
{
    const step_case& c = GetParam();
    volume = c.volume_before;
    volume_step(c.delta);
    EXPECT_EQ(volume, c.volume_after);
    EXPECT_EQ(calls(), one_call(c.volume_after * 257));
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Steps, VolumeStep, testing::ValuesIn(STEP_CASES),
                         [](const testing::TestParamInfo<step_case>& info) { return info.param.name; });

// From 50, the last ten of the 60 presses go past the top. Had they been stored, volume would be
// 110 and one step down would give 109 instead of 99.
TEST_F(MixerDevice, PressesPastTheTopAreNotStored)
{
    for (int i = 0; i < 60; ++i) {
        volume_step(+1);
    }
    EXPECT_EQ(volume, 100);
    // Drops the lines of the 60 steps, so that the log holds just the step down.
    fs::remove(log);
    volume_step(-1);
    EXPECT_EQ(volume, 99);
    EXPECT_EQ(calls(), one_call(99 * 257));
}

TEST_F(MixerDevice, StepsReachTheDeviceWithSoundOff)
{
    use_sound = 0;
    volume_step(-1);
    EXPECT_EQ(calls(), one_call(49 * 257));
}

// Effects and music through SDL_mixer on a dummy audio device.
class Mixer : public testing::Test {
protected:
    // Opens the audio and loads the sounds once for the whole suite. MixerFallback inherits this
    // and its counterpart below, so they run again for that suite. The driver must be chosen
    // before the audio is opened, and the audio opened before the effects are loaded, as SDL_mixer
    // converts them to the open format.
    static void SetUpTestSuite()
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(0), 0) << SDL_GetError();
        ASSERT_EQ(Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 512), 0) << SDL_GetError();
        harness::temp_dir data;
        for (const char* file : harness::DATA_FILES) {
            if (std::strstr(file, ".bmp") == nullptr) {
                harness::make_data_file(data.path, file);
            }
        }
        // The effects follow the background in the order of loading, in sound index order.
        for (int i = 0; i < NUM_SOUNDS; ++i) {
            // Entry 0 is the background, so sound index i is at 1 + i.
            const char* file = harness::DATA_FILES[1 + i];
            chunks[i] = Mix_LoadWAV((data.path / file).c_str());
            ASSERT_NE(chunks[i], nullptr) << file << ": " << SDL_GetError();
        }
        music = Mix_LoadMUS((data.path / harness::MUSIC).c_str());
        ASSERT_NE(music, nullptr) << SDL_GetError();
    }
    static void TearDownTestSuite()
    {
        Mix_CloseAudio();
        SDL_Quit();
    }
    void SetUp() override
    {
        // Whatever an earlier test left playing is stopped first, so that counts start at 0 and
        // channel 0 is free.
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        use_sound = 1;
        for (int i = 0; i < NUM_SOUNDS; ++i) {
            sounds[i] = chunks[i];
        }
        game_music = music;
        // The mixing thread stands still while a test looks, so that no effect ends
        // before it is counted (the mixer's lock can be taken again by the same thread).
        SDL_LockAudio();
    }
    void TearDown() override
    {
        // Pairs with the lock taken in SetUp. Without it the mixing thread would stay blocked
        // after the test.
        SDL_UnlockAudio();
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
    }
    static int playing_count()
    {
        // With -1 SDL_mixer returns how many channels are playing, not just a yes or no.
        return Mix_Playing(-1);
    }

    static Mix_Chunk* chunks[NUM_SOUNDS];
    static Mix_Music* music;
};

Mix_Chunk* Mixer::chunks[NUM_SOUNDS];
Mix_Music* Mixer::music;

TEST_F(Mixer, PlaysoundTakesTheLowestFreeChannel)
{
    playsound(SND_BULLET);
    EXPECT_EQ(Mix_GetChunk(0), sounds[SND_BULLET]);
    playsound(SND_AST3);
    EXPECT_EQ(Mix_GetChunk(1), sounds[SND_AST3]);
    // Mix_GetChunk gives the chunk last used on a channel, even one that has stopped, so the count
    // is needed to show that both still play.
    EXPECT_EQ(playing_count(), 2);
}

// The same effect must take a new channel each time instead of restarting the one it is on.
TEST_F(Mixer, GameOverPlaysThreeCopiesAtOnce)
{
    for (int i = 0; i < 3; ++i) {
        playsound(SND_GAMEOVER);
    }
    EXPECT_EQ(playing_count(), 3);
}

// The second call finds channel 0 busy and does nothing. A count of 1 rules out a second copy on
// another channel.
TEST_F(Mixer, ThrustStartsOnlyWhileChannelZeroIsIdle)
{
    start_thrust_sound();
    start_thrust_sound();
    EXPECT_EQ(playing_count(), 1);
    EXPECT_EQ(Mix_GetChunk(0), sounds[SND_THRUST]);
}

// The thrust neither replaces the explosion nor moves to one of the free channels.
TEST_F(Mixer, ThrustStaysSilentWhileAnotherEffectHoldsChannelZero)
{
    playsound(SND_EXPLODE);
    start_thrust_sound();
    EXPECT_EQ(playing_count(), 1);
    EXPECT_EQ(Mix_GetChunk(0), sounds[SND_EXPLODE]);
}

// Music that plays already goes on where it is: a second start asks nothing of SDL_mixer.
TEST_F(Mixer, MusicStartsOnceAndIsNotRestarted)
{
    harness::temp_dir logs;
    const fs::path log = logs.path / "mixer";
    setenv("FAKE_MIXER_LOG", log.c_str(), 1);
    start_music();
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    start_music();
    // Later tests in this process must not log to this test's file.
    unsetenv("FAKE_MIXER_LOG");
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    // One line for two starts shows that the second never reached SDL_mixer. The -1 loops the
    // music without end.
    EXPECT_EQ(harness::read_lines(log), std::vector<std::string>{"mix_play_music loops=-1"});
}

// The audio is open and the sounds are loaded, so use_sound alone keeps all three calls silent.
TEST_F(Mixer, NothingPlaysWithSoundOff)
{
    use_sound = 0;
    playsound(SND_BULLET);
    start_thrust_sound();
    start_music();
    EXPECT_EQ(playing_count(), 0);
    EXPECT_EQ(Mix_PlayingMusic(), 0);
}


// One level is worth 1.28 mixer steps, rounded to the nearest: 99 gives 126.72 and so 127, where
// cutting off would give 126. Levels outside the range count as its ends.
TEST(MixerVolume, MapsZeroToHundredOntoZeroTo128)
{
    const struct {
        int level;
        int mixer;
    } cases[] = {
        {  0,   0}, {  1,   1}, { 50,  64}, { 51,  65}, { 99, 127}, {100, 128},
        { 25,  32}, { 75,  96}, { -5,   0}, {150, 128},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mixer_volume(c.level), c.mixer) << c.level;
    }
    for (int level = 1; level <= 100; ++level) {
        EXPECT_GT(mixer_volume(level), mixer_volume(level - 1)) << "every step up is heard: " << level;
    }
}

// The level where the system mixer is missing or refuses it: SDL_mixer's own volumes,
// of every channel and of the music, follow it.
class MixerFallback : public Mixer {
protected:
    void SetUp() override
    {
        Mixer::SetUp();
        // Both volumes start at full, so a test can tell "left alone" from "set". This comes
        // before the log is switched on, so these two calls leave no lines in it.
        Mix_Volume(-1, MIX_MAX_VOLUME);
        Mix_VolumeMusic(MIX_MAX_VOLUME);
        // A global that the previous test may have left at 1.
        volume_in_mixer = 0;
        volume = START_VOLUME;
        log = logs.path / "mixer";
        setenv("FAKE_MIXER_LOG", log.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("FAKE_MIXER_LOG");
        unsetenv("FAKE_MIXER_ABSENT");
        unsetenv("FAKE_MIXER_REFUSE");
        Mixer::TearDown();
    }
    // "channels C music M", C when every channel has the same volume.
    static std::string mixer_levels()
    {
        // A volume of -1 only asks, as does -1 for the channel count below. These queries add
        // nothing to the log, so a test may call this before it reads the log.
        const int first = Mix_Volume(0, -1);
        for (int i = 1; i < Mix_AllocateChannels(-1); ++i) {
            if (Mix_Volume(i, -1) != first) {
                return "channels differ";
            }
        }
        return "channels " + std::to_string(first) + " music " + std::to_string(Mix_VolumeMusic(-1));
    }
    std::vector<std::string> calls() const { return harness::read_lines(log); }

    harness::temp_dir logs;
    fs::path log;
};

std::string levels_text(int v)
{
    return "channels " + std::to_string(v) + " music " + std::to_string(v);
}

TEST_F(MixerFallback, FollowsTheLevelWhereTheDeviceIsMissingOrRefuses)
{
    for (const char* failure : {"FAKE_MIXER_ABSENT", "FAKE_MIXER_REFUSE"}) {
        setenv(failure, "1", 1);
        // Neighbouring levels map to different mixer volumes, so a call that changed nothing would
        // be noticed.
        const std::pair<int, int> levels[] = {{50, 64}, {0, 0}, {100, 128}, {51, 65}, {150, 128}, {-5, 0}};
        for (const auto& [level, mixer] : levels) {
            fs::remove(log);
            set_volume(level);
            EXPECT_EQ(volume_in_mixer, 1) << failure;
            EXPECT_EQ(mixer_levels(), levels_text(mixer)) << failure << " " << level;
            const std::vector<std::string> lines = calls();
            // Guards the index below: with fewer than two lines, size() - 2 would wrap round to a
            // huge number.
            ASSERT_GE(lines.size(), 2u);
            // Only the last two lines are compared, because the device's part before them differs:
            // one line for an absent device, three for a refused request.
            EXPECT_EQ(lines[lines.size() - 2], "mix_volume channel=-1 volume=" + std::to_string(mixer));
            EXPECT_EQ(lines.back(), "mix_volume_music volume=" + std::to_string(mixer));
        }
        // Otherwise the second round would run with the device both absent and refusing.
        unsetenv(failure);
    }
}

TEST_F(MixerFallback, AWorkingDeviceLeavesSdlMixersVolumesAlone)
{
    set_volume(30);
    volume_step(+1);
    EXPECT_EQ(volume_in_mixer, 0);
    EXPECT_EQ(mixer_levels(), levels_text(MIX_MAX_VOLUME));
    std::vector<std::string> both = one_call(30 * 257);
    // The step goes to 51, not 31: set_volume sends its level without storing it in volume, which
    // is still at START_VOLUME, 50.
    for (const std::string& line : one_call(51 * 257)) {
        both.push_back(line);
    }
    EXPECT_EQ(calls(), both);
}

TEST_F(MixerFallback, StepsAreHeardWithoutTheDevice)
{
    setenv("FAKE_MIXER_ABSENT", "1", 1);
    volume = START_VOLUME;
    set_volume(volume);
    volume_step(+1);
    EXPECT_EQ(mixer_levels(), levels_text(65));
    volume_step(-1);
    volume_step(-1);
    // Two steps down from 51 reach 49, and 49 * 1.28 = 62.72 rounds to 63.
    EXPECT_EQ(mixer_levels(), levels_text(63));
}

// While the device is absent, level 20 puts SDL_mixer at 26. Once the device takes the level
// itself, SDL_mixer must return to full, or the sound would be turned down twice.
TEST_F(MixerFallback, ADeviceThatWorksAgainGivesSdlMixerItsFullLevelBack)
{
    setenv("FAKE_MIXER_ABSENT", "1", 1);
    set_volume(20);
    EXPECT_EQ(mixer_levels(), levels_text(26));
    unsetenv("FAKE_MIXER_ABSENT");
    set_volume(21);
    EXPECT_EQ(volume_in_mixer, 0);
    EXPECT_EQ(mixer_levels(), levels_text(MIX_MAX_VOLUME));
}

// With sound off the mixer is not open, and its volumes are never set.
TEST_F(MixerFallback, SoundOffSetsNoSdlMixerVolume)
{
    setenv("FAKE_MIXER_ABSENT", "1", 1);
    use_sound = 0;
    set_volume(20);
    // The flag still records that the device failed, although no SDL_mixer volume is set.
    EXPECT_EQ(volume_in_mixer, 1);
    EXPECT_EQ(calls(), std::vector<std::string>{"open absent"});
    EXPECT_EQ(mixer_levels(), levels_text(MIX_MAX_VOLUME));
}

}  // namespace

// The device calls must reach the fake mixer: without it in LD_PRELOAD, run this program again
// with it in front of what is preloaded already (the mixer guard).
int main(int argc, char** argv)
{
    const std::string fake_mixer = harness::fake_mixer_path();
    const char* preload = std::getenv("LD_PRELOAD");
    // Also what ends the restart: after execv the variable names the fake mixer, so the second run
    // goes on to the tests.
    if (preload == nullptr || std::strstr(preload, fake_mixer.c_str()) == nullptr) {
        // The fake goes first because the loader takes a function from the first library that has
        // it. Libraries preloaded before stay in the list.
        const std::string with_fake = preload != nullptr ? fake_mixer + ":" + preload : fake_mixer;
        setenv("LD_PRELOAD", with_fake.c_str(), 1);
        // Setting the variable does not affect a process that is already running, as the loader
        // reads it at start. GoogleTest has not yet removed its flags from argv, so they reach the
        // new run intact. The lines after this are reached only if execv fails.
        execv("/proc/self/exe", argv);
        std::perror("execv");
        return 1;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
