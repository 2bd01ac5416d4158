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
// directory. When ready_log is set, the child gets SIGTERM as soon as that file contains
// ready_text; a run still going at timeout_ms is killed and counts as timed out. When
// stdout_to is set (such as /dev/full), standard output goes there and is not read back.
struct launch_request {
    std::vector<std::string> argv;
    std::vector<std::string> env;
    std::filesystem::path cwd;
    std::filesystem::path stdout_to;
    std::filesystem::path ready_log;
    std::string ready_text;
    int timeout_ms = 10000;
};

struct run_result {
    int exit_status = -1;  // the exit status, or -1 when the child did not exit
    int signal = 0;        // the signal that ended the child, or 0
    bool timed_out = false;
    bool terminated = false;  // SIGTERM was sent after the ready text appeared
    std::string out;
    std::string err;
};

run_result run(const launch_request& request);

// The lines of a file; none when there is no such file.
std::vector<std::string> read_lines(const std::filesystem::path& path);

// The data files of the program, in the order it opens them.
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
