// Runs the built program as a child process and builds the directories it runs in.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "test_files.h"

namespace harness {

using test_files::list_dir;
using test_files::read_file;
using test_files::temp_dir;
using test_files::write_file;

// Paths fixed by the build.
std::string program_path();
std::string fake_mixer_path();
std::string fake_video_path();

// A run of the program: its argv (argv[0] included), its whole environment, its working
// directory. The test's own sanitizer settings and preloads (the mixer guard) join the
// environment, and the fake mixer device goes in front of every preload unless the request
// says otherwise, so that no run sets this machine's volume. as_user: a run as root becomes
// "nobody", so that permissions apply, its preloads copied where any user can read them;
// where root cannot be given up the child exits with SKIP_STATUS. The child gets SIGTERM
// when ready_log contains ready_text, or, with term_when_catching, as soon as it catches
// SIGTERM (SDL's quit request) and again every three seconds until it ends. A run still
// going at timeout_ms is killed and counts as timed out. When stdout_to is set (such as
// /dev/full), standard output goes there and is not read back.
struct launch_request {
    std::vector<std::string> argv;
    std::vector<std::string> env;
    std::filesystem::path cwd;
    std::filesystem::path program;  // empty: the built program
    bool fake_mixer = true;
    bool as_user = false;
    std::filesystem::path stdout_to;
    std::filesystem::path ready_log;
    std::string ready_text;
    bool term_when_catching = false;
    int timeout_ms = 10000;
};

struct run_result {
    int exit_status = -1;  // the exit status, or -1 when the child did not exit
    int signal = 0;        // the signal that ended the child, or 0
    bool timed_out = false;
    bool terminated = false;  // SIGTERM was sent by the rules of the request
    std::string out;
    std::string err;
};

// The exit status of a child that could not become the user it was asked to be.
constexpr int SKIP_STATUS = 77;

// The unprivileged user "nobody", user and group.
constexpr unsigned NOBODY = 65534;

// Gives up root for NOBODY in a child process, so that file permissions apply; true when
// not root to begin with, false when root cannot be given up.
bool drop_root();

run_result run(const launch_request& request);

// The lines of a file; none when there is no such file.
std::vector<std::string> read_lines(const std::filesystem::path& path);

// The data files of the program, in the order it opens them: written out here rather
// than taken from the program's own list, so that a change to that list shows.
constexpr const char* BACKGROUND = "data/images/redspot-e.bmp";
constexpr const char* MUSIC = "data/music/decision.s3m";
inline constexpr std::array<const char*, 11> DATA_FILES = {
    BACKGROUND,
    "data/sounds/bullet.wav",
    "data/sounds/ast1.wav",
    "data/sounds/ast2.wav",
    "data/sounds/ast3.wav",
    "data/sounds/ast4.wav",
    "data/sounds/thrust.wav",
    "data/sounds/explode.wav",
    "data/sounds/gameover.wav",
    "data/sounds/extralife.wav",
    MUSIC,
};

// What the program prints when an SDL call fails: the stop or the fallback, then SDL's own error.
std::string error_block(const std::string& what, const std::string& sdl_error);
std::string warning_block(const std::string& what, const std::string& sdl_error);

// Writes a small valid file of the right kind for one of DATA_FILES under root:
// an 8 x 8 BMP, a WAV of a few samples, or a one-pattern S3M module.
void make_data_file(const std::filesystem::path& root, const std::string& relative);

}  // namespace harness
