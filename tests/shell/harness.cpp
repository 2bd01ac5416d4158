// The child-process runner and the fixture data files of the shell tests.
#include "harness.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace harness {

namespace fs = std::filesystem;

// The path is a macro set when the tests are compiled. run() always starts this program, whatever
// argv[0] the request gives.
std::string program_path()
{
    return STARSHARDS_PROGRAM;
}

std::string fake_mixer_path()
{
    return STARSHARDS_FAKE_MIXER;
}

std::string fake_video_path()
{
    return STARSHARDS_FAKE_VIDEO;
}

namespace {

// Builds the null-terminated pointer array that posix_spawn expects. The pointers borrow the
// strings' own storage, so the vector passed in must stay alive and unchanged until the spawn is
// done.
std::vector<char*> c_strings(const std::vector<std::string>& strings)
{
    std::vector<char*> result;
    for (const std::string& s : strings) {
        result.push_back(const_cast<char*>(s.c_str()));
    }
    result.push_back(nullptr);
    return result;
}

// A log that does not exist yet counts as not having the text, because run() starts polling before
// the child may have created it.
bool log_has(const fs::path& log, const std::string& text)
{
    std::error_code ec;
    if (!fs::exists(log, ec)) {
        return false;
    }
    return read_file(log).find(text) != std::string::npos;
}

// A sanitized build's program reports its findings as the test itself is told to, and
// the libraries preloaded into the test (the mixer guard) stay behind those the run asks for.
std::vector<std::string> with_test_environment(std::vector<std::string> env)
{
    for (const std::string name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "LD_PRELOAD"}) {
        const char* value = std::getenv(name.c_str());
        if (value == nullptr) {
            continue;
        }
        // The "=" is part of the comparison, so a longer variable name that merely starts the same
        // does not match.
        const auto given = std::find_if(env.begin(), env.end(), [&](const std::string& e) {
            return e.compare(0, name.size() + 1, name + "=") == 0;
        });
        // A value the request sets itself wins over the test's. Only LD_PRELOAD is joined:
        // "LD_PRELOAD=/a.so" with "/b.so" in the test becomes "LD_PRELOAD=/a.so:/b.so".
        if (given == env.end()) {
            env.push_back(name + "=" + value);
        } else if (name == "LD_PRELOAD") {
            *given += std::string(":") + value;
        }
    }
    return env;
}

}  // namespace

// Spawns the child with its output going to files, then polls until it ends or time runs out, and
// reads the files back afterwards. Files rather than pipes mean that a child printing a lot cannot
// block on an unread pipe.
run_result run(const launch_request& request)
{
    temp_dir capture;
    const fs::path out_path = capture.path / "stdout";
    const fs::path err_path = capture.path / "stderr";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const fs::path& stdout_path = request.stdout_to.empty() ? out_path : request.stdout_to;
    posix_spawn_file_actions_addopen(&actions, 1, stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order they were added, so a relative stdout_to is opened from the
    // test's own directory, before the change to cwd.
    if (!request.cwd.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, request.cwd.c_str());
    }

    // SDL turns SIGTERM into a quit request only where its handler is the default,
    // whatever the test runner left in place.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    // A blocked signal stays blocked across a spawn, so without the empty mask a SIGTERM blocked
    // in the runner would never reach the child.
    sigset_t no_mask;
    sigemptyset(&no_mask);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &no_mask);
    // The default handlers and the mask set above are ignored unless their flags are set here.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> argv = c_strings(request.argv);
    // Needs a name of its own: envp points into these strings, and a temporary would be gone
    // before the spawn.
    const std::vector<std::string> env = with_test_environment(request.env);
    std::vector<char*> envp = c_strings(env);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program_path().c_str(), &actions, &attributes,
                               argv.data(), envp.data());
    // Released before rc is looked at, so the throw below leaks neither object.
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) {
        throw std::runtime_error("posix_spawn failed for " + program_path());
    }

    run_result result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(request.timeout_ms);
    int status = 0;
    for (;;) {
        // WNOHANG makes this return 0 while the child runs. Asking before the deadline is checked
        // means a child that has already ended is not reported as timed out.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Waits without WNOHANG to reap the killed child and fill in status, so signal
            // normally reads SIGKILL after a timeout.
            waitpid(pid, &status, 0);
            result.timed_out = true;
            break;
        }
        // The terminated flag keeps SIGTERM to a single sending. The loop then goes on, and the
        // child has to finish within what is left of the same deadline.
        if (!result.terminated && !request.ready_log.empty() && log_has(request.ready_log, request.ready_text)) {
            kill(pid, SIGTERM);
            result.terminated = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(status)) {
        result.exit_status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    if (request.stdout_to.empty()) {
        result.out = read_file(out_path);
    }
    result.err = read_file(err_path);
    return result;
}

// "a\nb" and "a\nb\n" both give two lines: the newlines are dropped and a final one adds no empty
// line.
std::vector<std::string> read_lines(const fs::path& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

namespace {

// The block opens with a newline and closes with two, leaving a blank line before and after the
// text.
std::string sdl_block(const std::string& kind, const std::string& what, const std::string& sdl_error)
{
    return "\n" + kind + ": " + what + "\nThe Simple DirectMedia error that occured was:\n" + sdl_error + "\n\n";
}

}  // namespace

std::string error_block(const std::string& what, const std::string& sdl_error)
{
    return sdl_block("Error", what, sdl_error);
}

std::string warning_block(const std::string& what, const std::string& sdl_error)
{
    return sdl_block("Warning", what, sdl_error);
}

namespace {

// Low byte first, whatever the host's byte order: 0x1320 is stored as 0x20, 0x13. The string must
// already reach at + 1, as the index is not checked.
void put16(std::string& s, size_t at, uint16_t v)
{
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
}

void put32(std::string& s, size_t at, uint32_t v)
{
    put16(s, at, static_cast<uint16_t>(v & 0xFFFF));
    put16(s, at + 2, static_cast<uint16_t>(v >> 16));
}

// 22050 Hz, 16-bit mono PCM: the format the mixer takes without resampling.
std::string tiny_wav()
{
    constexpr uint32_t SAMPLES = 64;
    std::string wav(44 + SAMPLES * 2, '\0');
    wav.replace(0, 4, "RIFF");
    // The size leaves out the first 8 bytes: 44 + 128 = 172 bytes in all, so 164 is stored.
    put32(wav, 4, static_cast<uint32_t>(wav.size() - 8));
    wav.replace(8, 8, "WAVEfmt ");
    put32(wav, 16, 16);
    put16(wav, 20, 1);
    put16(wav, 22, 1);
    put32(wav, 24, 22050);
    put32(wav, 28, 22050 * 2);
    put16(wav, 32, 2);
    put16(wav, 34, 16);
    wav.replace(36, 4, "data");
    put32(wav, 40, SAMPLES * 2);
    for (uint32_t i = 0; i < SAMPLES; ++i) {
        // Bit 3 of i flips every 8 samples, giving a square wave of four 16-sample periods between
        // -4096 (0xF000) and 4096.
        put16(wav, 44 + i * 2, (i & 8) != 0 ? 0x1000 : 0xF000);
    }
    return wav;
}

// One sample instrument, one pattern with a single note, played once: header at 0, orders and
// parapointers after it, the instrument at 0x70, the pattern at 0xC0, the sample at 0x110.
std::string tiny_s3m()
{
    // The three offsets must be multiples of 16, because the file stores them divided by 16: 7, 12
    // and 17. The blocks must not overlap either; the instrument's last tag ends exactly at 0xC0.
    constexpr size_t INSTRUMENT = 0x70;
    constexpr size_t PATTERN = 0xC0;
    constexpr size_t SAMPLE = 0x110;
    constexpr uint32_t SAMPLE_LENGTH = 32;
    std::string s3m(SAMPLE + SAMPLE_LENGTH, '\0');
    s3m.replace(0, 10, "test tune");
    s3m[0x1C] = 0x1A;
    s3m[0x1D] = 16;
    put16(s3m, 0x20, 2);       // orders
    put16(s3m, 0x22, 1);       // instruments
    put16(s3m, 0x24, 1);       // patterns
    put16(s3m, 0x28, 0x1320);  // tracker version
    put16(s3m, 0x2A, 2);       // unsigned samples
    s3m.replace(0x2C, 4, "SCRM");
    s3m[0x30] = 64;
    s3m[0x31] = 6;
    s3m[0x32] = 125;
    s3m[0x33] = static_cast<char>(0xB0);
    // Only channel 0 is in use; 255 marks the other 31 as unused.
    for (size_t channel = 0; channel < 32; ++channel) {
        s3m[0x40 + channel] = static_cast<char>(channel == 0 ? 0 : 255);
    }
    // The order list plays pattern 0, then 255 ends it. The parapointers start right after these
    // two entries, so adding an order would move them.
    s3m[0x60] = 0;
    s3m[0x61] = static_cast<char>(255);
    put16(s3m, 0x62, INSTRUMENT / 16);
    put16(s3m, 0x64, PATTERN / 16);

    s3m[INSTRUMENT] = 1;
    put16(s3m, INSTRUMENT + 0x0E, SAMPLE / 16);
    put32(s3m, INSTRUMENT + 0x10, SAMPLE_LENGTH);
    s3m[INSTRUMENT + 0x1C] = 64;
    put32(s3m, INSTRUMENT + 0x20, 8363);
    s3m.replace(INSTRUMENT + 0x4C, 4, "SCRS");

    // The length, then 64 rows: C-4 of instrument 1 on channel 0, then 63 empty rows.
    // (The module player refuses a module without a single note.)
    constexpr char FIRST_ROW[] = {0x20, 0x40, 0x01, 0x00};
    s3m.replace(PATTERN + 2, sizeof FIRST_ROW, FIRST_ROW, sizeof FIRST_ROW);
    // The length counts its own two bytes: 2 + 4 + 63 = 69. Each empty row is a single zero byte,
    // already there from the string's initial fill.
    put16(s3m, PATTERN, static_cast<uint16_t>(2 + sizeof FIRST_ROW + 63));
    for (uint32_t i = 0; i < SAMPLE_LENGTH; ++i) {
        // Unsigned samples centre on 0x80, so this is one square cycle: 16 samples above the
        // middle, then 16 below.
        s3m[SAMPLE + i] = static_cast<char>(i < SAMPLE_LENGTH / 2 ? 0xC0 : 0x40);
    }
    return s3m;
}

void write_bmp(const fs::path& path)
{
    // SDL_SaveBMP does not create missing directories.
    fs::create_directories(path.parent_path());
    SDL_Surface* image = SDL_CreateRGBSurface(SDL_SWSURFACE, 8, 8, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    if (image == nullptr) {
        throw std::runtime_error(std::string("SDL_CreateRGBSurface: ") + SDL_GetError());
    }
    SDL_FillRect(image, nullptr, SDL_MapRGB(image->format, 90, 20, 20));
    const int rc = SDL_SaveBMP(image, path.c_str());
    // Freed before rc is checked, so a failed save does not leak the surface.
    SDL_FreeSurface(image);
    if (rc != 0) {
        throw std::runtime_error(std::string("SDL_SaveBMP: ") + SDL_GetError());
    }
}

bool ends_with(const std::string& s, const std::string& tail)
{
    // The size check comes first because the subtraction would wrap around for a string shorter
    // than the tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// The suffix alone, case included, picks the fixture. Any other suffix throws, so a new kind of
// data file needs a branch here.
void make_data_file(const fs::path& root, const std::string& relative)
{
    const fs::path path = root / relative;
    if (ends_with(relative, ".bmp")) {
        write_bmp(path);
    } else if (ends_with(relative, ".wav")) {
        write_file(path, tiny_wav());
    } else if (ends_with(relative, ".s3m")) {
        write_file(path, tiny_s3m());
    } else {
        throw std::runtime_error("no fixture for " + relative);
    }
}

}  // namespace harness
