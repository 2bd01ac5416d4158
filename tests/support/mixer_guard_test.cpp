// The mixer guard: every test process has it; an open of the real "/dev/mixer" in any form a
// program could use ends the process loudly, the game's own start-up included; the fake mixer
// in front of it takes the opens of the device and the guard stays silent.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "test_files.h"

namespace {

namespace fs = std::filesystem;
using test_files::read_file;
using test_files::temp_dir;

constexpr const char* STOPPED = "opened the real /dev/mixer";

// Each opens the device as the named call does and closes it again. An open alone sets
// nothing, and none of them creates a file where the device is missing, so a guard that
// failed would leave the machine as it was.
void by_open()
{
    close(open("/dev/mixer", O_WRONLY));
}

void by_open64()
{
    close(open64("/dev/mixer", O_WRONLY));
}

void by_openat()
{
    close(openat(AT_FDCWD, "/dev/mixer", O_WRONLY));
}

void by_fopen()
{
    if (FILE* f = std::fopen("/dev/mixer", "r")) {
        std::fclose(f);
    }
}

struct planted_open {
    const char* name;
    void (*open_device)();
};

constexpr planted_open PLANTED[] = {
    {"open",   by_open},
    {"open64", by_open64},
    {"openat", by_openat},
    {"fopen",  by_fopen},
};

// The probe that this program becomes when started with a planted open's name.
int run_probe(const char* name)
{
    for (const planted_open& p : PLANTED) {
        if (std::strcmp(name, p.name) == 0) {
            p.open_device();
            return 0;
        }
    }
    return 2;
}

std::string preloaded()
{
    const char* preload = std::getenv("LD_PRELOAD");
    return preload != nullptr ? preload : "";
}

struct child_end {
    int exit_status = -1;  // -1 when the child did not exit by itself
    int signal = 0;
    std::string err;
};

// Runs argv with LD_PRELOAD and the other given variables, standard error captured; a
// child still running after ten seconds is killed.
child_end run_child(const std::vector<std::string>& argv, const std::string& preload,
                    const std::vector<std::pair<std::string, std::string>>& env, const fs::path& cwd)
{
    temp_dir logs;
    const fs::path err_path = logs.path / "stderr";
    const pid_t pid = fork();
    if (pid == 0) {
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, 2);
        setenv("LD_PRELOAD", preload.c_str(), 1);
        for (const auto& [name, value] : env) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        std::vector<char*> args;
        for (const std::string& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        if (chdir(cwd.c_str()) == 0) {
            execv(args[0], args.data());
        }
        _exit(127);
    }
    child_end end;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (WIFEXITED(status)) {
        end.exit_status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        end.signal = WTERMSIG(status);
    }
    end.err = read_file(err_path);
    return end;
}

TEST(MixerGuard, EveryTestProcessHasIt)
{
    const std::string guard = fs::canonical(MIXER_GUARD).string();
    EXPECT_NE(preloaded().find(MIXER_GUARD), std::string::npos) << "LD_PRELOAD=" << preloaded();
    EXPECT_NE(read_file("/proc/self/maps").find(guard), std::string::npos) << "the guard is not loaded";
}

TEST(MixerGuard, APlantedOpenOfTheRealDeviceEndsTheProcessLoudly)
{
    for (const planted_open& p : PLANTED) {
        SCOPED_TRACE(p.name);
        EXPECT_EXIT(p.open_device(), testing::KilledBySignal(SIGABRT), STOPPED);
    }
}

// With the fake in front, the guard behind it never sees the descriptor opens; a stream of
// the device, which the fake does not make, is still stopped.
TEST(MixerGuard, TheFakeInFrontTakesTheOpensOfTheDevice)
{
    struct fake_case {
        const char* probe;
        int signal;
        std::string log;
    };
    const fake_case cases[] = {
        {"open",   0,       "open flags=0x1\nclose\n"},
        {"openat", 0,       "open flags=0x1\nclose\n"},
        {"fopen",  SIGABRT, ""},
    };
    for (const fake_case& c : cases) {
        SCOPED_TRACE(c.probe);
        temp_dir logs;
        const fs::path log = logs.path / "mixer";
        const std::string fake_first = std::string(FAKE_MIXER) + ":" + preloaded();
        const child_end end = run_child({"/proc/self/exe", c.probe}, fake_first,
                                        {{"FAKE_MIXER_LOG", log.string()}}, fs::current_path());
        EXPECT_EQ(end.signal, c.signal);
        EXPECT_EQ(end.exit_status, c.signal == 0 ? 0 : -1);
        EXPECT_EQ(end.err.find(STOPPED) != std::string::npos, c.signal != 0) << end.err;
        EXPECT_EQ(read_file(log), c.log);
    }
}

// The game sets the system volume at start-up, even with --nosound. The fake stands behind
// the guard here, so that even a failed guard would leave the machine's volume alone.
TEST(MixerGuard, StopsTheGameAtItsStartUpVolume)
{
    temp_dir home;
    const fs::path log = home.path / "mixer";
    const std::string guard_first = std::string(MIXER_GUARD) + ":" + FAKE_MIXER;
    const child_end end = run_child({STARSHARDS_PROGRAM, "--nosound"}, guard_first,
                                    {{"HOME", home.path.string()},
                                     {"SDL_VIDEODRIVER", "dummy"},
                                     {"SDL_AUDIODRIVER", "dummy"},
                                     {"FAKE_MIXER_LOG", log.string()}},
                                    STARSHARDS_SOURCE_DIR);
    EXPECT_EQ(end.signal, SIGABRT);
    const std::string program = fs::canonical(STARSHARDS_PROGRAM).string();
    EXPECT_NE(end.err.find("mixer guard: " + program + " " + STOPPED), std::string::npos) << end.err;
    EXPECT_EQ(read_file(log), "") << "the open went past the guard";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && argv[1][0] != '-') {
        return run_probe(argv[1]);
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
