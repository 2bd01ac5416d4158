// The commands that need no window: verify, info and make.
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "game/loop.h"
#include "gfx/screen.h"
#include "record/play.h"
#include "record/recorder.h"
#include "record/recording.h"
#include "replay/commands.h"
#include "save/file_write.h"
#include "shell/version.h"
#include "sound/sound.h"

namespace {

// One recording at a time is read into this; the recorder's own is for making one.
recording read_one;

// Each name stands at the index of its game_key value, since read_script casts the index straight
// to the enum: "space" is found at 3 and becomes key 3. The assertion below checks only the count,
// so a change in the enum's order must be repeated here by hand.
constexpr const char* SCRIPT_KEYS[] = {"left", "right", "up", "space", "return", "escape"};
static_assert(std::size(SCRIPT_KEYS) == KEY_ESCAPE + 1);

// Nothing drawn, nothing heard: the game's rules and every random draw alone.
void go_headless()
{
    screen = nullptr;
    use_sound = 0;
}

std::string utc_time(int64_t ms)
{
    const utc_moment t = utc_of(ms);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d UTC", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, t.millisecond);
    return text;
}

// A number of the script: digits only, within its bounds.
bool parse_number(const char* text, uint64_t most, uint64_t& value)
{
    // strtoull would skip leading spaces and take a sign, turning "-1" into a huge value, so the
    // first character must be a digit. This refuses an empty text too.
    if (*text < '0' || *text > '9') {
        return false;
    }
    // strtoull sets errno on overflow but does not clear it on success, so an older error would be
    // taken for one of its own.
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    // A number with anything after it, such as "12x", stops short of the terminator and fails. The
    // caller's value is written only on success.
    if (errno != 0 || *end != '\0' || v > most) {
        return false;
    }
    value = v;
    return true;
}

struct scripted_input {
    int32_t frame;
    input_event event;
};

// The script's lines in frame order, the order of the lines within a frame; false after
// one line naming the first line that is not an input.
bool read_script(const char* path, std::vector<scripted_input>& script)
{
    FILE* f = std::strcmp(path, "-") == 0 ? stdin : std::fopen(path, "r");
    if (f == nullptr) {
        std::fprintf(stderr, "starshards-replay: %s: %s\n", path, std::strerror(errno));
        return false;
    }
    char line[256];
    int number = 0;
    bool ok = true;
    while (ok && std::fgets(line, sizeof line, f) != nullptr) {
        ++number;
        char frame[32];
        char kind[32];
        char key[32];
        char extra[2];
        // Cutting at the first CR or LF lets scripts with either line ending through and leaves a
        // blank line empty for the test below.
        line[std::strcspn(line, "\r\n")] = '\0';
        if (line[0] == '\0' || line[0] == '#') {
            continue;
        }
        uint64_t at = 0;
        int k = 0;
        // The fourth field is there only to catch a word too many: "5 press left x" gives 4 and is
        // refused. The frame is parsed only once all the fields are filled. Frame 0 is refused
        // because play starts at 1, and the upper bound leaves room for the one frame that
        // make_command plays after the last input.
        const bool parsed = std::sscanf(line, "%31s %31s %31s %1s", frame, kind, key, extra) == 3 &&
                            parse_number(frame, MAX_RECORDED_FRAMES - 1, at) && at >= 1 &&
                            (std::strcmp(kind, "press") == 0 || std::strcmp(kind, "release") == 0);
        // The empty loop leaves k at the matching key, or at KEY_ESCAPE + 1 when none matches. A
        // line that failed to parse leaves k at 0, which looks like "left", so parsed is tested
        // again below.
        for (k = 0; parsed && k <= KEY_ESCAPE && std::strcmp(key, SCRIPT_KEYS[k]) != 0; ++k) {
        }
        if (!parsed || k > KEY_ESCAPE) {
            std::fprintf(stderr, "starshards-replay: %s:%d: not FRAME press KEY or FRAME release KEY\n", path, number);
            ok = false;
            break;
        }
        script.push_back({static_cast<int32_t>(at),
                          key_input(kind[0] == 'p' ? INPUT_PRESS : INPUT_RELEASE, static_cast<game_key>(k))});
    }
    if (f != stdin) {
        std::fclose(f);
    }
    // make_command walks the script once with a single index and takes its length from the last
    // entry, so it needs frame order. The sort is stable because a press and a release of one key
    // on the same frame must keep their order.
    std::stable_sort(script.begin(), script.end(),
                     [](const scripted_input& a, const scripted_input& b) { return a.frame < b.frame; });
    return ok;
}

} // namespace

// The text returned may be strerror's own buffer, so callers should print it before another call
// can overwrite it.
const char* read_recording(const char* path, recording& r)
{
    const bool from_stdin = std::strcmp(path, "-") == 0;
    // Opened without waiting, so that a FIFO no one writes to reads as empty rather than
    // holding the open for ever; then read as any file is, waiting for what comes.
    const int fd = from_stdin ? 0 : open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return std::strerror(errno);
    }
    if (!from_stdin) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    // One byte more than the largest recording tells a file that is larger.
    static std::vector<uint8_t> bytes(recording_file_limit() + 1);
    size_t got = 0;
    ssize_t n = 0;
    // A pipe may give fewer bytes than asked, so reading goes on until the end (0), an error
    // (negative) or a full buffer.
    while (got < bytes.size() && (n = read(fd, bytes.data() + got, bytes.size() - got)) > 0) {
        got += static_cast<size_t>(n);
    }
    // Saved here because close may change errno.
    const int error = errno;
    if (!from_stdin) {
        close(fd);
    }
    if (n < 0) {
        return std::strerror(error);
    }
    if (got > recording_file_limit()) {
        return "it is larger than any recording";
    }
    // The buffer is kept from one call to the next, so bytes of an earlier, longer file may follow
    // the first got bytes; the count keeps them out.
    return decode_recording(bytes.data(), got, r);
}

// A bad file does not stop the run: the rest are still checked, and one failure is enough to make
// the exit status 1.
int verify_command(int argc, char** argv)
{
    if (argc < 1) {
        std::fputs("Usage: starshards-replay verify FILE...\n", stderr);
        return 2;
    }
    go_headless();
    int status = 0;
    for (int i = 0; i < argc; ++i) {
        const char* path = argv[i];
        if (const char* bad = read_recording(path, read_one)) {
            std::printf("%s: not a replay: %s\n", path, bad);
            status = 1;
            continue;
        }
        // Each file gets a fresh player. The score and level printed below come from the world the
        // replay leaves behind, not from the numbers stored in the file.
        replay_player p;
        replay_all(p, read_one);
        switch (p.status) {
        case REPLAY_VERIFIED:
            std::printf("%s: score %d, level %d, %d frames: verified\n", path, world.score, world.level, p.played);
            break;
        case REPLAY_OUT_OF_SYNC:
            std::printf("%s: out of sync at frame %d\n", path, p.bad_frame);
            status = 1;
            break;
        default:
            std::printf("%s: not a replay: %s\n", path, p.why);
            status = 1;
            break;
        }
        // Replaying can take a while, so each result is pushed out at once even when the output is
        // a pipe.
        std::fflush(stdout);
    }
    return status;
}

// Nothing is played here: the score, level and state are what the file claims, and a recording
// made under other rules is still described.
int info_command(int argc, char** argv)
{
    if (argc != 1) {
        std::fputs("Usage: starshards-replay info FILE\n", stderr);
        return 2;
    }
    go_headless();
    const recording& r = read_one;
    if (const char* bad = read_recording(argv[0], read_one)) {
        std::printf("%s: not a replay: %s\n", argv[0], bad);
        return 1;
    }
    // A frame counts as 20 ms. The product is formed in 64 bits so that a large frame count cannot
    // overflow an int.
    const int64_t ms = static_cast<int64_t>(r.frames) * 20;
    std::printf("file: %s\n", argv[0]);
    std::printf("format: 1\n");
    std::printf("version: %s\n", r.version);
    std::printf("rules: %016" PRIx64 " (%s)\n", r.rules, r.rules == rules_identity() ? "these rules" : "other rules");
    std::printf("generator: %u (%s)\n", r.generator,
                r.generator == RANDOM_GENERATOR ? "glibc's rand" : "another generator");
    std::printf("started: %s\n", utc_time(r.part[0].started).c_str());
    std::printf("parts: %d\n", r.parts);
    std::printf("frames: %d\n", r.frames);
    // Minutes, seconds and hundredths: 4525 frames are 90500 ms and print as 1:30.50.
    std::printf("time: %" PRId64 ":%02" PRId64 ".%02" PRId64 "\n", ms / 60000, ms / 1000 % 60, ms / 10 % 100);
    std::printf("score: %d\n", r.score);
    std::printf("level: %d\n", r.level);
    std::printf("state: %s\n", r.over ? "over" : "waiting as CONTINUE");
    std::printf("start: %s\n", starts_new_game(r.part[0]) ? "a new game" : "a game under way");
    std::printf("inputs: %d\n", r.inputs);
    std::printf("checks: %d\n", r.checks);
    std::printf("identity: %016" PRIx64 "\n", recording_identity(r));
    return 0;
}

int make_command(int argc, char** argv)
{
    const char* seed_text = nullptr;
    const char* script_path = nullptr;
    const char* out = nullptr;
    for (int i = 0; i < argc; ++i) {
        // An option without a value after it matches neither branch and, as it begins with a dash,
        // ends in the usage message.
        if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            seed_text = argv[++i];
        } else if (std::strcmp(argv[i], "--keys") == 0 && i + 1 < argc) {
            script_path = argv[++i];
        } else if (out == nullptr && argv[i][0] != '-') {
            out = argv[i];
        } else {
            // Clearing out marks the whole command line as bad, so the one test after the loop
            // covers this case as well. A second output name also lands here.
            out = nullptr;
            break;
        }
    }
    uint64_t seed = 0;
    // The null tests must come first, since parse_number reads the text at once. The bound makes
    // the later cast to 32 bits lossless.
    if (seed_text == nullptr || script_path == nullptr || out == nullptr || !parse_number(seed_text, UINT32_MAX, seed)) {
        std::fputs("Usage: starshards-replay make --seed N --keys SCRIPT OUT   (N 0 to 4294967295)\n", stderr);
        return 2;
    }
    std::vector<scripted_input> script;
    if (!read_script(script_path, script)) {
        return 1;
    }
    go_headless();

    // A new game on the seed, as the title screen's START would begin one.
    reset_world();
    // Seeded before the part begins and the game is entered, so that random draws from there on
    // follow from the seed.
    seed_random(static_cast<uint32_t>(seed));
    record_part_begin(GAME_VERSION);
    game_screen loop{};
    game_enter(loop);
    const int32_t last = script.empty() ? 0 : script.back().frame;
    size_t next = 0;
    frame_input in;
    // Plays one frame past the last input: a script ending at frame 300 gives 301 frames, and an
    // empty one gives a single frame. A game that ends sooner leaves the remaining inputs unused.
    for (int32_t frame = 1; frame <= last + 1 && !loop.done; ++frame) {
        in.count = 0;
        // The index moves on even when the frame's event list is full; otherwise it would stay on
        // a past frame and no later input would match.
        for (; next < script.size() && script[next].frame == frame; ++next) {
            if (in.count < MAX_FRAME_EVENTS) {
                in.events[in.count++] = script[next].event;
            }
        }
        // The input is recorded before the frame acts on it, and the frame is marked done only
        // after it has been played.
        record_input(in, loop);
        game_frame(loop, in);
        record_frame_done(loop);
    }
    record_part_end(loop, false);

    static std::vector<uint8_t> bytes(recording_file_limit());
    const size_t n = encode_recording(replay, bytes.data());
    // The file is renamed into place, so a failed write leaves an earlier file of that name as it
    // was.
    if (!write_new_file(out, bytes.data(), n)) {
        std::fprintf(stderr, "starshards-replay: %s: %s\n", out, std::strerror(errno));
        return 1;
    }
    return 0;
}
