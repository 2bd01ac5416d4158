// Whole runs of the built program, ended on its title screen by SIGTERM: what it restores,
// what it prints, and the state file it leaves.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "state_support.h"

using namespace state_test;

namespace {

using namespace std::chrono_literals;

// The program reads its background image from data/ below its working directory.
const fs::path SOURCE_DIR = STARSHARDS_SOURCE_DIR;

// SDL turns SIGTERM into a quit request once its handler is in place, which
// the process's caught-signal mask shows.
bool catches_sigterm(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0) {
            const unsigned long long mask = std::strtoull(line.c_str() + 7, nullptr, 16);
            return (mask >> (SIGTERM - 1)) & 1;
        }
    }
    return false;
}

// The fake mixer in front of the libraries the test itself was given (the mixer guard):
// the program sets the system volume at start-up, even with --nosound.
std::vector<fs::path> preloads()
{
    std::vector<fs::path> paths = {STARSHARDS_FAKE_MIXER};
    const char* inherited = std::getenv("LD_PRELOAD");
    std::string rest = inherited != nullptr ? inherited : "";
    for (size_t at = 0; at < rest.size();) {
        const size_t end = std::min(rest.find_first_of(": ", at), rest.size());
        if (end > at) {
            paths.emplace_back(rest.substr(at, end - at));
        }
        at = end + 1;
    }
    return paths;
}

std::string preload_list(const std::vector<fs::path>& paths)
{
    std::string list;
    for (const fs::path& p : paths) {
        list += (list.empty() ? "" : ":") + p.string();
    }
    return list;
}

// For a run as "nobody": the program, its background and the preloaded libraries in a
// directory that any user can reach, since the build tree may lie under a private directory.
struct program_copy {
    fs::path dir;
    fs::path program;
    std::string preload;
};

const program_copy& copy_for_any_user()
{
    static temp_dir store;
    static program_copy copy;
    if (copy.program.empty()) {
        const fs::path images = store.path / "data" / "images";
        fs::create_directories(images);
        fs::copy_file(SOURCE_DIR / "data" / "images" / "redspot-e.bmp", images / "redspot-e.bmp");
        copy.dir = store.path;
        copy.program = store.path / "starshards";
        fs::copy_file(STARSHARDS_PROGRAM, copy.program);
        std::vector<fs::path> copied = {store.path, store.path / "data", images,
                                        images / "redspot-e.bmp", copy.program};
        std::vector<fs::path> libraries;
        for (const fs::path& p : preloads()) {
            libraries.push_back(store.path / ("preload" + std::to_string(libraries.size()) + ".so"));
            fs::copy_file(p, libraries.back());
            copied.push_back(libraries.back());
        }
        copy.preload = preload_list(libraries);
        const auto readable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                              | fs::perms::others_read | fs::perms::others_exec;
        for (const fs::path& p : copied) {
            fs::permissions(p, readable);
        }
    }
    return copy;
}

struct program_run {
    int exit_status = -1;  // -1 when the program did not exit by itself
    std::string err;
    std::string mixer;     // what the fake mixer device was asked
};

// Runs the program with HOME set, silently and without a display, and ends it
// from its title screen. as_user: a run as root becomes "nobody", so that
// permissions apply.
program_run run_program(const fs::path& home, bool as_user = false)
{
    temp_dir logs;
    const fs::path err_path = logs.path / "stderr";
    const fs::path mixer_log = logs.path / "mixer";
    const fs::path cwd = as_user ? copy_for_any_user().dir : SOURCE_DIR;
    const std::string program = as_user ? copy_for_any_user().program.string() : STARSHARDS_PROGRAM;
    const std::string preload = as_user ? copy_for_any_user().preload : preload_list(preloads());

    const pid_t pid = fork();
    if (pid == 0) {
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(err, 2);
        if (chdir(cwd.c_str()) != 0 || (as_user && !drop_root())) {
            _exit(SKIP_STATUS);
        }
        std::signal(SIGTERM, SIG_DFL);
        setenv("HOME", home.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("LD_PRELOAD", preload.c_str(), 1);
        setenv("FAKE_MIXER_LOG", mixer_log.c_str(), 1);
        execl(program.c_str(), program.c_str(), "--nosound", static_cast<char*>(nullptr));
        _exit(127);
    }

    program_run run;
    int status = 0;
    bool ended = false;
    bool told = false;
    const auto start = std::chrono::steady_clock::now();
    auto last_term = start;
    while (!ended) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now - start > 20s) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the program did not end";
            break;
        }
        // A quit request sent before the event queue runs is lost: ask again later.
        if (catches_sigterm(pid) && (!told || now - last_term > 3s)) {
            std::this_thread::sleep_for(100ms);
            kill(pid, SIGTERM);
            told = true;
            last_term = std::chrono::steady_clock::now();
        }
        std::this_thread::sleep_for(10ms);
    }
    if (ended && WIFEXITED(status)) {
        run.exit_status = WEXITSTATUS(status);
    }
    run.err = read_file(err_path);
    run.mixer = read_file(mixer_log);
    return run;
}

TEST(StateProgram, ARunWithNoGameWritesBackWhatItRestored)
{
    temp_dir home;
    write_file(home.path / STATE_NAME, known_world_bytes());
    const program_run r = run_program(home.path);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(home.path / STATE_NAME), known_world_bytes());
    EXPECT_EQ(r.mixer, "open flags=0x1\nioctl request=0xc0044d00 level=12850\nclose\n")
        << "the start-up volume should reach the fake device";
}

TEST(StateProgram, AFileThatCannotBeUsedIsReportedAndReplaced)
{
    struct row {
        const char* name;
        std::string bytes;
        const char* message;
    };
    const std::string k = known_world_bytes();
    std::string bad_angle = k;
    put_word(bad_angle, ship_offset(SHIP_ANGLE), 360);
    std::string no_size = k;
    put_word(no_size, rock_offset(0, SIZE), 0);
    std::string long_debris = k;
    put_word(long_debris, bit_offset(0, TIMER), 17);
    const row rows[] = {
        {"one byte short",         k.substr(0, FILE_SIZE - 1),                   DAMAGED_MESSAGE},
        {"ends in the score",      k.substr(0, 40),                              DAMAGED_MESSAGE},
        {"ship angle 360",         bad_angle,                                    DAMAGED_MESSAGE},
        {"a live rock of size 0",  no_size,                                      DAMAGED_MESSAGE},
        {"debris timer 17",        long_debris,                                  DAMAGED_MESSAGE},
        {"carriage return",        k.substr(0, 33) + "\r\n" + k.substr(34),      VERSION_MESSAGE},
        {"only the header line",   k.substr(0, 22),                              VERSION_MESSAGE},
    };
    for (const row& c : rows) {
        temp_dir home;
        write_file(home.path / STATE_NAME, c.bytes);
        const program_run r = run_program(home.path);
        EXPECT_EQ(r.exit_status, 0) << c.name;
        EXPECT_EQ(r.err, c.message) << c.name;
        // Nothing was restored: the fresh start values, high score 0 and no game, are saved.
        EXPECT_EQ(read_file(home.path / STATE_NAME), zero_world_bytes()) << c.name;
    }
}

TEST(StateProgram, AHomeThatCannotBeWrittenPrintsOnlyThePerrorLine)
{
    temp_dir home;
    fs::permissions(home.path, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read
                                   | fs::perms::group_exec | fs::perms::others_read
                                   | fs::perms::others_exec);
    const program_run r = run_program(home.path, true);
    if (r.exit_status == SKIP_STATUS) {
        GTEST_SKIP() << "cannot give up root";
    }
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, (home.path / STATE_NAME).string() + ": Permission denied\n");
    EXPECT_TRUE(list_dir(home.path).empty());
}

TEST(StateProgram, ALinkedStateFileStaysALink)
{
    temp_dir root;
    fs::create_directory(root.path / "home");
    fs::create_directory(root.path / "store");
    write_file(root.path / "store" / "state", known_world_bytes());
    fs::create_symlink("../store/state", root.path / "home" / STATE_NAME);
    const program_run r = run_program(root.path / "home");
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(fs::is_symlink(root.path / "home" / STATE_NAME));
    EXPECT_EQ(fs::read_symlink(root.path / "home" / STATE_NAME), "../store/state");
    EXPECT_EQ(read_file(root.path / "store" / "state"), known_world_bytes());
    EXPECT_EQ(list_dir(root.path / "store"), std::vector<std::string>{"state"});
}

} // namespace
