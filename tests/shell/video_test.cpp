// The start-up calls of the built program into SDL and SDL_mixer, in order and with their
// arguments, and the display failures: no fullscreen mode, no window, no conversion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>

#include "harness.h"

namespace {

namespace fs = std::filesystem;

using harness::error_block;
using harness::warning_block;

const std::string FULLSCREEN_WARNING =
    warning_block("I could not set up fullscreen video for 320x240 mode.", "fake video: no such mode");

const std::string CURSOR = "show_cursor 0";
const std::string INIT = "init flags=0x20";
// %W and %F stand for the depths that SDL's dummy driver offers for the window
// and for the fullscreen mode (dummy_depths below).
const std::string WINDOW_OK = "mode_ok 320x240x16 flags=0x0 gives %W";
const std::string WINDOW = "set_mode 320x240x%W flags=0x0";
// SDL_FULLSCREEN | SDL_HWSURFACE
const std::string FULL_OK = "mode_ok 320x240x16 flags=0x80000001 gives %F";
const std::string FULL = "set_mode 320x240x%F flags=0x80000001";
const std::string CONVERT = "display_format";
const std::string AUDIO = "open_audio 22050 format=0x8010 channels=2 chunk=512";
const std::string CAPTION = "caption title=Starshards icon=Starshards";

struct video_case {
    const char* name;
    std::vector<std::string> args;
    std::string refuse;  // FAKE_VIDEO_REFUSE
    std::string depth;   // FAKE_VIDEO_DEPTH
    bool runs;           // reaches the screens, then is ended with SIGTERM
    std::string err;
    std::vector<std::string> calls;  // up to the caption, or all of them when the start-up fails
};

const video_case CASES[] = {
    {"Window", {}, "", "", true, "",
     {CURSOR, INIT, WINDOW_OK, WINDOW, CONVERT, AUDIO, CAPTION}},
    {"WindowWithoutSound", {"--nosound"}, "", "", true, "",
     {CURSOR, INIT, WINDOW_OK, WINDOW, CONVERT, CAPTION}},
    {"Fullscreen", {"--fullscreen"}, "", "", true, "",
     {CURSOR, INIT, FULL_OK, FULL, CONVERT, AUDIO, CAPTION}},
    {"TheOfferedDepthIsUsed", {}, "", "24", true, "",
     {CURSOR, INIT, "mode_ok 320x240x16 flags=0x0 gives 24", "set_mode 320x240x24 flags=0x0", CONVERT, AUDIO,
      CAPTION}},
    // No depth offered: the mode is not tried.
    {"NoFullscreenModeFallsBackToAWindow", {"-f"}, "fullscreen-mode", "", true, FULLSCREEN_WARNING,
     {CURSOR, INIT, "mode_ok 320x240x16 flags=0x80000001 refused", WINDOW_OK, WINDOW, CONVERT, AUDIO, CAPTION}},
    {"FullscreenNotSetFallsBackToAWindow", {"-f"}, "fullscreen-set", "", true,
     warning_block("I could not set up fullscreen video for 320x240 mode.", "fake video: mode not set"),
     {CURSOR, INIT, FULL_OK, FULL + " refused", WINDOW_OK, WINDOW, CONVERT, AUDIO, CAPTION}},
    {"NoWindowMode", {}, "any-mode", "", false,
     error_block("I could not open the display.", "fake video: no such mode"),
     {CURSOR, INIT, "mode_ok 320x240x16 flags=0x0 refused"}},
    {"WindowNotSet", {"-q"}, "any-set", "", false,
     error_block("I could not open the display.", "fake video: mode not set"),
     {CURSOR, INIT, WINDOW_OK, WINDOW + " refused"}},
    {"NeitherFullscreenNorWindow", {"-f"}, "any-mode", "", false,
     FULLSCREEN_WARNING + error_block("I could not open the display.", "fake video: no such mode"),
     {CURSOR, INIT, "mode_ok 320x240x16 flags=0x80000001 refused", "mode_ok 320x240x16 flags=0x0 refused"}},
    {"BackgroundNotConverted", {}, "convert", "", false,
     error_block("I couldn't convert the background imageto the display format!", "fake video: no conversion"),
     {CURSOR, INIT, WINDOW_OK, WINDOW, CONVERT + " refused"}},
};

// The calls with %W and %F replaced by what the dummy driver of the SDL loaded
// here, the one the program loads too, offers for 320 x 240 near 16 bits: 16 on
// classic SDL 1.2, 32 on SDL 1.2 on SDL 2.
std::vector<std::string> with_dummy_depths(std::vector<std::string> calls)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    const std::string window = std::to_string(SDL_VideoModeOK(320, 240, 16, 0));
    const std::string full = std::to_string(SDL_VideoModeOK(320, 240, 16, SDL_FULLSCREEN | SDL_HWSURFACE));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    for (std::string& call : calls) {
        for (const auto& [mark, depth] : {std::pair{"%W", window}, std::pair{"%F", full}}) {
            const size_t at = call.find(mark);
            if (at != std::string::npos) {
                call.replace(at, 2, depth);
            }
        }
    }
    return calls;
}

void PrintTo(const video_case& c, std::ostream* os)
{
    *os << c.name;
}

class StartUpCalls : public testing::TestWithParam<video_case> {};

TEST_P(StartUpCalls, InOrderWithTheirArguments)
{
    const video_case& c = GetParam();
    harness::temp_dir work;
    harness::temp_dir home;
    harness::temp_dir logs;
    for (const char* file : harness::DATA_FILES) {
        harness::make_data_file(work.path, file);
    }

    const fs::path video_log = logs.path / "video";
    harness::launch_request request;
    request.argv.push_back(harness::program_path());
    request.argv.insert(request.argv.end(), c.args.begin(), c.args.end());
    request.env = {
        "HOME=" + home.path.string(),
        "SDL_VIDEODRIVER=dummy",
        "SDL_AUDIODRIVER=dummy",
        "LD_PRELOAD=" + harness::fake_video_path(),
        "FAKE_VIDEO_LOG=" + video_log.string(),
        "FAKE_VIDEO_REFUSE=" + c.refuse,
        "FAKE_VIDEO_DEPTH=" + c.depth,
    };
    request.cwd = work.path;
    if (c.runs) {
        request.ready_log = video_log;
        request.ready_text = CAPTION + "\n";
    }
    const harness::run_result r = harness::run(request);

    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.signal, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.exit_status, c.runs ? 0 : 1);
    EXPECT_EQ(r.terminated, c.runs);

    std::vector<std::string> calls = harness::read_lines(video_log);
    if (c.runs) {
        // The screens that follow make calls of their own.
        const auto caption = std::find(calls.begin(), calls.end(), CAPTION);
        calls.erase(caption == calls.end() ? caption : caption + 1, calls.end());
    } else {
        EXPECT_EQ(harness::list_dir(home.path), std::vector<std::string>{});
    }
    EXPECT_EQ(calls, with_dummy_depths(c.calls));
}

INSTANTIATE_TEST_SUITE_P(Cases, StartUpCalls, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<video_case>& info) { return info.param.name; });

}  // namespace
