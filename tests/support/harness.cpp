// The launcher of the built program and the small data files it can run on.
#include "harness.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace harness {

namespace fs = std::filesystem;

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

// The pointers reach into the strings passed in, so that vector must outlive the result and stay
// unchanged until execve has used it. The null at the end is how execve finds the end of argv and
// of the environment.
std::vector<char*> c_strings(const std::vector<std::string>& strings)
{
    std::vector<char*> result;
    for (const std::string& s : strings) {
        result.push_back(const_cast<char*>(s.c_str()));
    }
    result.push_back(nullptr);
    return result;
}

bool log_has(const fs::path& log, const std::string& text)
{
    std::error_code ec;
    // The form with an error code does not throw, so a log the program has not created yet simply
    // counts as not holding the text.
    if (!fs::exists(log, ec)) {
        return false;
    }
    return read_file(log).find(text) != std::string::npos;
}

// SDL turns SIGTERM into a quit request once its handler is in place, which the
// process's caught-signal mask shows.
bool catches_sigterm(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) == 0) {
            // The mask is hexadecimal, after the seven characters of "SigCgt:", and signal n is
            // bit n - 1. SIGTERM is 15, so bit 14 is tested: a mask of 4000 gives true.
            const unsigned long long mask = std::strtoull(line.c_str() + 7, nullptr, 16);
            return (mask >> (SIGTERM - 1)) & 1;
        }
    }
    // Reached too when the status file cannot be opened, as for a process that is gone.
    return false;
}

// Splits at colons and spaces, both of which the dynamic linker accepts, and drops empty pieces.
// "a.so: b.so" gives "a.so" from 0 to 4, nothing at 5, where the space follows the colon at once,
// and "b.so" from 6 to the end.
std::vector<std::string> split_preload(const std::string& list)
{
    std::vector<std::string> paths;
    for (size_t at = 0; at < list.size();) {
        const size_t end = std::min(list.find_first_of(": ", at), list.size());
        if (end > at) {
            paths.push_back(list.substr(at, end - at));
        }
        at = end + 1;
    }
    return paths;
}

// A library copied once per process where any user can read it, since the build tree
// may lie under a private directory.
std::string readable_copy(const std::string& library)
{
    static temp_dir store;
    static std::vector<std::pair<std::string, std::string>> copies;
    // A library already copied is found by its original path. The cache works across runs because
    // this is called in the parent, before the fork.
    for (const auto& [from, to] : copies) {
        if (from == library) {
            return to;
        }
    }
    fs::permissions(store.path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                                    | fs::perms::others_read | fs::perms::others_exec);
    // The number of copies so far keeps names apart, so two libraries with the same file name in
    // different directories do not collide: preload0.so, preload1.so and so on.
    const fs::path to = store.path / ("preload" + std::to_string(copies.size()) + ".so");
    fs::copy_file(library, to);
    fs::permissions(to, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    copies.emplace_back(library, to.string());
    return to.string();
}

// The request's environment with the test's sanitizer settings, and LD_PRELOAD in the
// order the fake mixer, the request's own, then those the test was started with.
std::vector<std::string> run_environment(const launch_request& request)
{
    std::vector<std::string> env;
    std::vector<std::string> preload;
    if (request.fake_mixer) {
        preload.push_back(fake_mixer_path());
    }
    // Every LD_PRELOAD entry of the request is taken apart here, 11 being the length of
    // "LD_PRELOAD=", so that the child gets a single entry holding the merged list.
    for (const std::string& e : request.env) {
        if (e.rfind("LD_PRELOAD=", 0) == 0) {
            for (const std::string& p : split_preload(e.substr(11))) {
                preload.push_back(p);
            }
        } else {
            env.push_back(e);
        }
    }
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        const char* value = std::getenv(name);
        // The name is compared together with its "=", and a value the request gives itself wins
        // over the test's own.
        const bool given = std::any_of(env.begin(), env.end(), [&](const std::string& e) {
            return e.rfind(std::string(name) + "=", 0) == 0;
        });
        if (value != nullptr && !given) {
            env.push_back(std::string(name) + "=" + value);
        }
    }
    const char* inherited = std::getenv("LD_PRELOAD");
    for (const std::string& p : split_preload(inherited != nullptr ? inherited : "")) {
        preload.push_back(p);
    }
    // The order matters: the linker takes a function from the first library that has it, and a
    // fake that looks up the next one reaches those further down the list.
    if (!preload.empty()) {
        std::string list;
        for (const std::string& p : preload) {
            list += (list.empty() ? "" : ":") + (request.as_user ? readable_copy(p) : p);
        }
        env.push_back("LD_PRELOAD=" + list);
    }
    return env;
}

// In the child: the files, the directory, the user and SDL's signals, then the program.
[[noreturn]] void start_child(const launch_request& request, const std::string& program,
                              const fs::path& out_path, const fs::path& err_path,
                              char* const* argv, char* const* envp)
{
    // The files are opened while the child still has the test's directory and user, so relative
    // paths mean what they mean to the test and a private capture directory can still be reached.
    const int null = open("/dev/null", O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (null < 0 || out < 0 || err < 0 || dup2(null, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
        // _exit, not exit: the child is a copy of the test process and must not run its static
        // destructors or flush its buffered output a second time.
        _exit(126);
    }
    if (!request.cwd.empty() && chdir(request.cwd.c_str()) != 0) {
        _exit(126);
    }
    if (request.as_user && !drop_root()) {
        _exit(SKIP_STATUS);
    }
    // SDL turns SIGTERM into a quit request only where its handler is the default,
    // whatever the test runner left in place.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    // A blocked signal stays blocked across execve, so a mask inherited from the test runner would
    // hold back the SIGTERM that run sends.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // There is no search of PATH, and a relative program path is resolved in the new working
    // directory. execve returns only on failure, which the parent then sees as exit status 127.
    execve(program.c_str(), argv, envp);
    _exit(127);
}

}  // namespace

bool drop_root()
{
    if (geteuid() != 0) {
        return true;
    }
    // The groups go first and the user last: once the user is no longer root, the process may not
    // change its groups. For root, setuid replaces the real, effective and saved user, so there is
    // no way back.
    return setgroups(0, nullptr) == 0 && setgid(NOBODY) == 0 && setuid(NOBODY) == 0;
}

// Forks the child, then polls it every 5 milliseconds for its end, the deadline and the conditions
// for SIGTERM. The argument and environment arrays are built before the fork, which leaves the
// child only system calls and small steps.
run_result run(const launch_request& request)
{
    temp_dir capture;
    const fs::path out_path = request.stdout_to.empty() ? capture.path / "stdout" : request.stdout_to;
    const fs::path err_path = capture.path / "stderr";
    const std::string program = request.program.empty() ? program_path() : request.program.string();
    std::vector<char*> argv = c_strings(request.argv);
    // Kept in a named variable because envp points into its strings.
    const std::vector<std::string> env = run_environment(request);
    std::vector<char*> envp = c_strings(env);

    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed for " + program);
    }
    if (pid == 0) {
        start_child(request, program, out_path, err_path, argv.data(), envp.data());
    }

    run_result result;
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::milliseconds(request.timeout_ms);
    // The first SIGTERM does not wait for the three seconds counted from here, since terminated is
    // still false then.
    auto last_term = start;
    int status = 0;
    for (;;) {
        // WNOHANG makes this return 0 while the child runs. It comes before the deadline check, so
        // a child that ended during the last sleep is not counted as timed out.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now > deadline) {
            kill(pid, SIGKILL);
            // Waits for the killed child so that no zombie is left. The status is normally
            // SIGKILL, so a timed-out run has signal 9 and exit_status -1.
            waitpid(pid, &status, 0);
            result.timed_out = true;
            break;
        }
        if (!result.terminated && !request.ready_log.empty() && log_has(request.ready_log, request.ready_text)) {
            kill(pid, SIGTERM);
            result.terminated = true;
        }
        // A quit request sent before the event queue runs is lost: ask again later.
        if (request.term_when_catching && catches_sigterm(pid)
            && (!result.terminated || now - last_term > std::chrono::seconds(3))) {
            // The handler may be in place shortly before the program reads events, so the first
            // request is held back a little.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            kill(pid, SIGTERM);
            result.terminated = true;
            last_term = std::chrono::steady_clock::now();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(status)) {
        result.exit_status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    // Reading back a device such as /dev/full would never end.
    if (request.stdout_to.empty()) {
        result.out = read_file(out_path);
    }
    result.err = read_file(err_path);
    return result;
}

// A last line without a newline still counts: "a\nb" gives two lines, an empty file none.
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

// Wording, spelling and newlines stand for the program's own output, so tidying the text here
// would change what the tests expect.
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

// Low byte first, as WAV and S3M store numbers: 0x1320 becomes 0x20, 0x13. Both bytes must already
// exist in the string, which is not grown.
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
    // The RIFF size leaves out the first eight bytes: 44 of header and 128 of samples make 172, so
    // 164 is stored.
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
        // A square wave: eight samples at -4096 (0xF000), eight at 4096, and so on.
        put16(wav, 44 + i * 2, (i & 8) != 0 ? 0x1000 : 0xF000);
    }
    return wav;
}

// One sample instrument, one pattern with a single note, played once: header at 0, orders and
// parapointers after it, the instrument at 0x70, the pattern at 0xC0, the sample at 0x110.
std::string tiny_s3m()
{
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
    // Channel 0 is in use; 255 marks the other 31 as unused.
    for (size_t channel = 0; channel < 32; ++channel) {
        s3m[0x40 + channel] = static_cast<char>(channel == 0 ? 0 : 255);
    }
    // The order list plays pattern 0, then 255 ends the song.
    s3m[0x60] = 0;
    s3m[0x61] = static_cast<char>(255);
    // S3M stores these positions divided by 16, so each part must start at a multiple of 16: 0x70
    // is stored as 7, 0xC0 as 12, and the sample's 0x110 below as 17.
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
    // The length is given because the row holds a zero byte, its end mark. The 63 empty rows need
    // no writing: each is a single zero, which the string already has.
    s3m.replace(PATTERN + 2, sizeof FIRST_ROW, FIRST_ROW, sizeof FIRST_ROW);
    // The length counts its own two bytes: 2 + 4 + 63 = 69, so the pattern ends at 0x105, before
    // the sample. A longer first row must not run past 0x110.
    put16(s3m, PATTERN, static_cast<uint16_t>(2 + sizeof FIRST_ROW + 63));
    for (uint32_t i = 0; i < SAMPLE_LENGTH; ++i) {
        s3m[SAMPLE + i] = static_cast<char>(i < SAMPLE_LENGTH / 2 ? 0xC0 : 0x40);
    }
    return s3m;
}

void write_bmp(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    SDL_Surface* image = SDL_CreateRGBSurface(SDL_SWSURFACE, 8, 8, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    if (image == nullptr) {
        throw std::runtime_error(std::string("SDL_CreateRGBSurface: ") + SDL_GetError());
    }
    SDL_FillRect(image, nullptr, SDL_MapRGB(image->format, 90, 20, 20));
    // The result is kept so that the surface is freed before a failure throws.
    const int rc = SDL_SaveBMP(image, path.c_str());
    SDL_FreeSurface(image);
    if (rc != 0) {
        throw std::runtime_error(std::string("SDL_SaveBMP: ") + SDL_GetError());
    }
}

bool ends_with(const std::string& s, const std::string& tail)
{
    // The size is checked first, since the unsigned subtraction would wrap for a string shorter
    // than the tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// The ending alone, in lower case, picks the content. A new kind of data file needs a branch here,
// or its tests stop with the exception.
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
