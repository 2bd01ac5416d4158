// Start-up of the built program in a directory of its own data files: the order in which
// it opens them, every failure message and exit status, the fallbacks, the system volume.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "sdl12_compat.h"

namespace {

namespace fs = std::filesystem;
using harness::BACKGROUND;
using harness::DATA_FILES;
using harness::error_block;
using harness::MUSIC;
using harness::warning_block;

constexpr const char* AST3 = "data/sounds/ast3.wav";

// DATA_FILES from the first up to and including the one named.
std::vector<std::string> files_through(const std::string& last)
{
    std::vector<std::string> files;
    for (const char* f : DATA_FILES) {
        files.push_back(f);
        if (f == last) {
            break;
        }
    }
    return files;
}

std::vector<std::string> sounds_and_music()
{
    return {DATA_FILES.begin() + 1, DATA_FILES.end()};
}

const std::string VOLUME_50 = "open flags=0x1\nioctl request=0xc0044d00 level=12850\nclose\n";

struct startup_case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> missing;      // data files left out of the fixture
    std::vector<std::string> broken;       // data files holding text instead of their format
    std::vector<std::string> env;          // added to, or replacing, the dummy drivers
    bool runs;                             // reaches the screens, then is ended with SIGTERM
    std::string err;
    std::vector<std::string> opened;       // the data files and the mixer device opened, in order
};

constexpr const char* MIXER = "/dev/mixer";

const sdl_words& SDL_WORDS = sdl_error_words();

// The files a run opens, in order: DATA_FILES up to the last one named, with the mixer
// device between the background and the sounds when volume is true.
std::vector<std::string> opens_through(const std::string& last, bool volume)
{
    std::vector<std::string> files = files_through(last);
    if (volume) {
        files.insert(files.begin() + 1, MIXER);
    }
    return files;
}

const std::vector<std::string> ALL_OPENS = opens_through(MUSIC, true);
const std::vector<std::string> SILENT_OPENS = {BACKGROUND, MIXER};

const startup_case CASES[] = {
    {"EverythingPresent", {}, {}, {}, {}, true, "", ALL_OPENS},
    {"Nosound", {"--nosound"}, {}, {}, {}, true, "", SILENT_OPENS},
    {"NosoundWithoutSoundFiles", {"--nosound"}, sounds_and_music(), {}, {}, true, "", SILENT_OPENS},
    {"FullscreenOnDummyDisplay", {"--fullscreen"}, {}, {}, {}, true, "", ALL_OPENS},
    {"MissingBackground", {}, {BACKGROUND}, {}, {}, false,
     error_block("I could not open the background image:\ndata/images/redspot-e.bmp",
                 SDL_WORDS.no_background),
     {BACKGROUND}},
    {"MissingBackgroundWithNosound", {"--nosound"}, {BACKGROUND}, {}, {}, false,
     error_block("I could not open the background image:\ndata/images/redspot-e.bmp",
                 SDL_WORDS.no_background),
     {BACKGROUND}},
    {"BackgroundNotABitmap", {}, {}, {BACKGROUND}, {}, false,
     error_block("I could not open the background image:\ndata/images/redspot-e.bmp",
                 "File is not a Windows BMP file"),
     {BACKGROUND}},
    {"MissingAst3", {}, {AST3}, {}, {}, false,
     error_block("I could not load the sound file:\ndata/sounds/ast3.wav", "Mix_LoadWAV_RW with NULL src"),
     opens_through(AST3, true)},
    {"Ast3NotAWav", {}, {}, {AST3}, {}, false,
     error_block("I could not load the sound file:\ndata/sounds/ast3.wav", "Unrecognized sound file type"),
     opens_through(AST3, true)},
    {"MissingMusic", {}, {MUSIC}, {}, {}, false,
     error_block("I could not load the music file:\ndata/music/decision.s3m",
                 "Couldn't open 'data/music/decision.s3m'"),
     ALL_OPENS},
    {"MusicNotAModule", {}, {}, {MUSIC}, {}, false,
     error_block("I could not load the music file:\ndata/music/decision.s3m", "Module format not recognized"),
     ALL_OPENS},
    {"NoDisplay", {}, {}, {}, {"SDL_VIDEODRIVER=x11"}, false,
     error_block("I could not initialize video!", SDL_WORDS.no_video),
     {}},
    {"NoDisplayWithNosound", {"-q"}, {}, {}, {"SDL_VIDEODRIVER=x11"}, false,
     error_block("I could not initialize video!", SDL_WORDS.no_video),
     {}},
    {"AudioDeviceFails", {}, {}, {}, {"SDL_AUDIODRIVER=nonexistent"}, true,
     warning_block("I could not set up audio for 22050 Hz 16-bit stereo.", SDL_WORDS.no_audio),
     SILENT_OPENS},
    {"AudioDeviceFailsWithoutSoundFiles", {}, sounds_and_music(), {}, {"SDL_AUDIODRIVER=nonexistent"}, true,
     warning_block("I could not set up audio for 22050 Hz 16-bit stereo.", SDL_WORDS.no_audio),
     SILENT_OPENS},
};

bool listed(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Replaces the variable of the same name in env, or adds it.
void set_env(std::vector<std::string>& env, const std::string& assignment)
{
    const std::string name = assignment.substr(0, assignment.find('=') + 1);
    for (std::string& entry : env) {
        if (entry.compare(0, name.size(), name) == 0) {
            entry = assignment;
            return;
        }
    }
    env.push_back(assignment);
}

void PrintTo(const startup_case& c, std::ostream* os)
{
    *os << c.name;
}

class StartUp : public testing::TestWithParam<startup_case> {};

TEST_P(StartUp, OpensInOrderAndFailsWithTheExactMessage)
{
    const startup_case& c = GetParam();
    harness::temp_dir work;
    harness::temp_dir home;
    harness::temp_dir logs;
    for (const char* file : DATA_FILES) {
        if (listed(c.broken, file)) {
            harness::write_file(work.path / file, "this is not what the name says\n");
        } else if (!listed(c.missing, file)) {
            harness::make_data_file(work.path, file);
        }
    }

    const fs::path mixer_log = logs.path / "mixer";
    const fs::path open_log = logs.path / "opens";
    harness::launch_request request;
    request.argv.push_back(harness::program_path());
    request.argv.insert(request.argv.end(), c.args.begin(), c.args.end());
    request.env = {
        "HOME=" + home.path.string(),
        "SDL_VIDEODRIVER=dummy",
        "SDL_AUDIODRIVER=dummy",
        "FAKE_MIXER_LOG=" + mixer_log.string(),
        "FAKE_MIXER_OPEN_LOG=" + open_log.string(),
    };
    for (const std::string& assignment : c.env) {
        set_env(request.env, assignment);
    }
    request.cwd = work.path;
    if (c.runs) {
        // The volume is set after video is up, when SDL already turns SIGTERM into a quit request.
        request.ready_log = mixer_log;
        request.ready_text = "close\n";
    }
    const harness::run_result r = harness::run(request);

    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.signal, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.exit_status, c.runs ? 0 : 1);
    EXPECT_EQ(r.terminated, c.runs);

    std::vector<std::string> data_opened;
    bool state_opened = false;
    for (const std::string& path : harness::read_lines(open_log)) {
        if (path.compare(0, 5, "data/") == 0 || path == MIXER) {
            data_opened.push_back(path);
        }
        state_opened = state_opened || path.find(".starshards-state") != std::string::npos;
    }
    EXPECT_EQ(data_opened, c.opened);
    // Wherever the device was opened, the level 50 went to it, and nothing else.
    EXPECT_EQ(harness::read_file(mixer_log), listed(c.opened, MIXER) ? VOLUME_50 : "");
    if (!c.runs) {
        EXPECT_FALSE(state_opened);
        EXPECT_EQ(harness::list_dir(home.path), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StartUp, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<startup_case>& info) { return info.param.name; });

}  // namespace
