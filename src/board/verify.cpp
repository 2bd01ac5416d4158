// Runs starshards-replay on a recording held in memory: first `info` for what its header
// says, then `verify` to play it. Each child reads the recording as its standard input
// (an anonymous memory file), may write no file, has its own process group, dies with
// the board, and is killed at its deadline.
#include "board/verify.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string_view>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// What the verifier may print: a few lines. More is cut, and the child killed.
constexpr size_t MAX_OUTPUT = 16384;

struct child_output {
    bool exited = false;  // by itself, not by a signal or at the deadline
    int status = -1;
    bool timed_out = false;
    std::string text;
};

// The child's whole environment: the C locale, a plain PATH, and the options of a
// sanitized build's runtime where the board has them, so that its findings end a check
// as they end the suite's other programs. Made before the fork, which may not allocate.
std::vector<std::string> verifier_environment()
{
    std::vector<std::string> env = {"LC_ALL=C", "PATH=/usr/bin:/bin"};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) {
            env.push_back(std::string(name) + "=" + value);
        }
    }
    return env;
}

// Only async-signal-safe calls between fork and exec: the board has threads.
[[noreturn]] void become_verifier(const verifier_limits& limits, const char* command, int input, int output,
                                  char* const* envp)
{
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(input, 0);
    dup2(output, 1);
    dup2(output, 2);
    close_range(3, ~0U, 0);
    rlim_t cpu = static_cast<rlim_t>(limits.seconds);
    struct rlimit r {};
    r.rlim_cur = cpu;
    r.rlim_max = cpu + 1;
    setrlimit(RLIMIT_CPU, &r);
    if (limits.memory_bytes > 0) {
        r.rlim_cur = r.rlim_max = limits.memory_bytes;
        setrlimit(RLIMIT_AS, &r);
    }
    r.rlim_cur = r.rlim_max = 0;
    setrlimit(RLIMIT_CORE, &r);
    setrlimit(RLIMIT_FSIZE, &r);
    r.rlim_cur = r.rlim_max = 16;
    setrlimit(RLIMIT_NOFILE, &r);
    const char* argv[] = {limits.program.c_str(), command, "-", nullptr};
    execve(limits.program.c_str(), const_cast<char* const*>(argv), envp);
    _exit(127);
}

child_output run_child(const verifier_limits& limits, const char* command, int input)
{
    child_output out;
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        out.text = std::strerror(errno);
        return out;
    }
    lseek(input, 0, SEEK_SET);
    std::vector<std::string> env = verifier_environment();
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        become_verifier(limits, command, input, pipe_fds[1], envp.data());
    }
    close(pipe_fds[1]);
    if (pid < 0) {
        close(pipe_fds[0]);
        out.text = std::strerror(errno);
        return out;
    }
    // Both ends agree on the process group, whichever runs first.
    setpgid(pid, pid);
    // The wall clock allows twice the CPU time: a check may wait for a busy machine.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2 * limits.seconds);
    char buffer[4096];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            out.timed_out = true;
            break;
        }
        pollfd p{pipe_fds[0], POLLIN, 0};
        int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            out.timed_out = ready == 0;
            break;
        }
        ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        out.text.append(buffer, static_cast<size_t>(n));
        if (out.text.size() > MAX_OUTPUT) {
            break;
        }
    }
    close(pipe_fds[0]);
    // Whatever is left of the child's group goes now; one that ended is only reaped.
    kill(-pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    out.exited = !out.timed_out && WIFEXITED(status);
    out.status = out.exited ? WEXITSTATUS(status) : -1;
    return out;
}

// Text from the verifier may reach a client: printable ASCII only, and short.
std::string clean(std::string_view text)
{
    std::string s;
    for (char c : text.substr(0, 200)) {
        s += (c >= 0x20 && c < 0x7f) ? c : ' ';
    }
    while (!s.empty() && s.back() == ' ') {
        s.pop_back();
    }
    return s;
}

// The value of "name: value" among the lines of `info`.
bool field(std::string_view text, std::string_view name, std::string_view& value)
{
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string_view line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (line.size() > name.size() + 1 && line.starts_with(name) && line.substr(name.size(), 2) == ": ") {
            value = line.substr(name.size() + 2);
            return true;
        }
        if (end == std::string_view::npos) {
            break;
        }
        at = end + 1;
    }
    return false;
}

bool number(std::string_view text, int32_t& out)
{
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

bool hex16(std::string_view text)
{
    if (text.size() != 16) {
        return false;
    }
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

// "-: not a replay: WHY" -> WHY; the same for any other line that names the file first.
std::string_view after_file(std::string_view line)
{
    if (line.starts_with("-: ")) {
        line.remove_prefix(3);
    }
    size_t end = line.find('\n');
    return line.substr(0, end);
}

check_result trouble(const child_output& out, const char* doing)
{
    check_result r;
    r.outcome = check_result::failed;
    if (out.timed_out) {
        r.why = std::string(doing) + " took longer than the board allows";
    } else if (!out.exited) {
        r.why = std::string(doing) + " went past the board's limits";
    } else {
        r.why = std::string(doing) + " failed: " + clean(after_file(out.text));
    }
    return r;
}

check_result read_header(const child_output& out)
{
    check_result r;
    std::string_view text = out.text;
    if (!out.exited) {
        return trouble(out, "reading the recording");
    }
    std::string_view first = after_file(text);
    if (out.status != 0 || first.starts_with("not a replay")) {
        r.outcome = check_result::not_a_replay;
        r.why = first.starts_with("not a replay") ? clean(first) : "not a replay: " + clean(first);
        return r;
    }
    std::string_view frames, start, rules, identity;
    if (!field(text, "frames", frames) || !number(frames, r.frames) || !field(text, "start", start) ||
        !field(text, "rules", rules) || !field(text, "identity", identity) || !hex16(identity)) {
        return trouble(out, "reading the recording's header");
    }
    r.identity = std::string(identity);
    for (char& c : r.identity) {
        c = static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    }
    if (start != "a new game") {
        r.outcome = check_result::refused;
        r.why = "the recording continues a saved game; the board takes only games played from their start";
    } else if (!rules.ends_with("(these rules)")) {
        r.outcome = check_result::refused;
        r.why = "the recording was played under other rules than this board's";
    } else if (r.frames > MAX_BOARD_FRAMES) {
        r.outcome = check_result::refused;
        r.why = "the recording is longer than six hours of play";
    } else {
        r.outcome = check_result::verified;
    }
    return r;
}

// "-: score S, level L, F frames: verified"
bool read_verified(std::string_view line, check_result& r)
{
    int32_t score = 0, level = 0, frames = 0;
    auto take = [&](std::string_view prefix, int32_t& v, std::string_view until) {
        if (!line.starts_with(prefix)) {
            return false;
        }
        line.remove_prefix(prefix.size());
        size_t end = line.find(until);
        if (end == std::string_view::npos || !number(line.substr(0, end), v)) {
            return false;
        }
        line.remove_prefix(end + until.size());
        return true;
    };
    if (!take("score ", score, ", ") || !take("level ", level, ", ") || !take("", frames, " frames: verified") ||
        !line.empty()) {
        return false;
    }
    r.score = score;
    r.level = level;
    r.frames = frames;
    return true;
}

}  // namespace

check_result check_recording(const verifier_limits& limits, std::span<const uint8_t> recording,
                             const std::function<bool(const std::string& identity)>& on_board)
{
    int input = memfd_create("recording", MFD_CLOEXEC);
    if (input < 0) {
        check_result r;
        r.why = "no memory for the recording";
        return r;
    }
    size_t written = 0;
    while (written < recording.size()) {
        ssize_t n = write(input, recording.data() + written, recording.size() - written);
        if (n <= 0) {
            close(input);
            check_result r;
            r.why = "no memory for the recording";
            return r;
        }
        written += static_cast<size_t>(n);
    }
    check_result header = read_header(run_child(limits, "info", input));
    if (header.outcome != check_result::verified) {
        close(input);
        return header;
    }
    if (on_board(header.identity)) {
        close(input);
        header.outcome = check_result::duplicate;
        header.why = "this game is on the board already";
        return header;
    }
    child_output played = run_child(limits, "verify", input);
    close(input);
    if (!played.exited) {
        return trouble(played, "playing the recording");
    }
    std::string_view line = after_file(played.text);
    check_result r = header;
    if (played.status == 0 && read_verified(line, r) && r.frames == header.frames) {
        return r;
    }
    r.outcome = check_result::refused;
    if (line.starts_with("out of sync at frame ")) {
        int32_t frame = -1;
        if (number(line.substr(21), frame)) {
            r.frame = frame;
        }
        r.why = "the recording does not verify: " + clean(line);
    } else if (line.starts_with("not a replay")) {
        r.outcome = check_result::not_a_replay;
        r.why = clean(line);
    } else {
        r.why = "the recording does not verify: " + clean(line);
    }
    return r;
}
