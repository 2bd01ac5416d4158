// The built program on a copy of data/ with one file damaged, with sound and with --nosound:
// the start-up stops with that file's message and status 1, or, where SDL still takes the
// file or --nosound leaves it unread, the game starts; never a crash or a hang, and the saved
// game is left byte for byte as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "harness.h"
#include "sdl12_compat.h"

namespace {

namespace fs = std::filesystem;
using harness::BACKGROUND;
using harness::DATA_FILES;
using harness::MUSIC;

enum class damage {
    missing,
    empty,
    truncated,     // the first half only
    random_bytes,  // as long as the file, all random
    random_body,   // the first 64 bytes (the headers) kept, the rest random
    last_byte_cut,
};

struct damage_kind {
    damage how;
    const char* name;
};
constexpr damage_kind DAMAGES[] = {
    {damage::missing,       "missing"},
    {damage::empty,         "empty"},
    {damage::truncated,     "truncated"},
    {damage::random_bytes,  "random_bytes"},
    {damage::random_body,   "random_body"},
    {damage::last_byte_cut, "last_byte_cut"},
};

constexpr size_t KEPT_HEADER = 64;

struct damage_case {
    std::string file;
    damage_kind kind;
    bool nosound;  // run with --nosound, which opens neither the effects nor the music
};

// Without sound only the background is read. What SDL does with a damaged file, found out on
// SDL 1.2 and SDL_mixer 1.2: the bitmap and WAV readers take any pixels or samples behind
// whole headers but refuse a file one byte short; the module player refuses random sample
// data but takes a module without its last byte. SDL 2's WAV reader, under sdl12-compat,
// also plays a WAV cut short as far as it goes.
bool loads(const damage_case& c)
{
    if (c.nosound && c.file != BACKGROUND) {
        return true;
    }
    const bool music = c.file == MUSIC;
    const bool cut_short = c.kind.how == damage::truncated || c.kind.how == damage::last_byte_cut;
    return (c.kind.how == damage::random_body && !music)
           || (c.kind.how == damage::last_byte_cut && music)
           || (cut_short && c.file != BACKGROUND && !music && on_sdl12_compat());
}

std::string message_for(const std::string& file)
{
    if (file == BACKGROUND) {
        return "I could not open the background image:\n" + file;
    }
    if (file == MUSIC) {
        return "I could not load the music file:\n" + file;
    }
    return "I could not load the sound file:\n" + file;
}

std::string random_text(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& ch : s) {
        ch = static_cast<char>(rng() & 0xff);
    }
    return s;
}

void damage_file(const fs::path& path, damage how, uint32_t seed)
{
    const std::string whole = harness::read_file(path);
    switch (how) {
    case damage::missing:
        fs::remove(path);
        return;
    case damage::empty:
        harness::write_file(path, "");
        return;
    case damage::truncated:
        harness::write_file(path, whole.substr(0, whole.size() / 2));
        return;
    case damage::random_bytes:
        harness::write_file(path, random_text(whole.size(), seed));
        return;
    case damage::random_body:
        harness::write_file(path, whole.substr(0, KEPT_HEADER)
                                      + random_text(whole.size() - KEPT_HEADER, seed));
        return;
    case damage::last_byte_cut:
        harness::write_file(path, whole.substr(0, whole.size() - 1));
        return;
    }
}

std::vector<damage_case> all_cases()
{
    std::vector<damage_case> cases;
    for (const bool nosound : {false, true}) {
        for (const char* file : DATA_FILES) {
            for (const damage_kind& kind : DAMAGES) {
                cases.push_back({file, kind, nosound});
            }
        }
    }
    return cases;
}

std::string case_name(const damage_case& c)
{
    std::string name = fs::path(c.file).filename().string() + "_" + c.kind.name
                       + (c.nosound ? "_nosound" : "");
    for (char& ch : name) {
        ch = ch == '.' || ch == '-' ? '_' : ch;
    }
    return name;
}

// The case's name in test listings, instead of its bytes.
void PrintTo(const damage_case& c, std::ostream* os)
{
    *os << case_name(c);
}

class DamagedData : public testing::TestWithParam<damage_case> {};

TEST_P(DamagedData, StopsWithTheFilesMessageOrStartsAndKeepsTheSavedGame)
{
    const damage_case& c = GetParam();
    harness::temp_dir work;
    harness::temp_dir home;
    harness::temp_dir logs;
    fs::copy(fs::path(STARSHARDS_SOURCE_DIR) / "data", work.path / "data", fs::copy_options::recursive);
    // The same random bytes in every run and every build: FNV-1a of the case's name.
    uint32_t seed = 2166136261u;
    for (const char ch : case_name(c)) {
        seed = (seed ^ static_cast<uint8_t>(ch)) * 16777619u;
    }
    damage_file(work.path / c.file, c.kind.how, seed);

    const fs::path state = home.path / ".starshards-state";
    fs::copy_file(fs::path(STATE_FIXTURES) / "known-world.state", state);
    const std::string saved = harness::read_file(state);
    ASSERT_EQ(saved.size(), 1827u);

    const fs::path open_log = logs.path / "opens";
    harness::launch_request request;
    request.argv = {harness::program_path()};
    if (c.nosound) {
        request.argv.push_back("--nosound");
    }
    request.env = {
        "HOME=" + home.path.string(),
        "SDL_VIDEODRIVER=dummy",
        "SDL_AUDIODRIVER=dummy",
        "FAKE_MIXER_OPEN_LOG=" + open_log.string(),
    };
    request.cwd = work.path;
    // A start that gets through opens the saved game; then SIGTERM is the player's quit.
    request.ready_log = open_log;
    request.ready_text = ".starshards-state";
    const harness::run_result r = harness::run(request);

    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.out, "");
    if (loads(c)) {
        EXPECT_EQ(r.exit_status, 0) << r.err;
        EXPECT_TRUE(r.terminated);
        EXPECT_EQ(r.err, "");
    } else {
        EXPECT_EQ(r.exit_status, 1) << r.err;
        EXPECT_FALSE(r.terminated);
        // SDL's own text stands on one line between the fixed ones.
        const std::string head = "\nError: " + message_for(c.file)
                                 + "\nThe Simple DirectMedia error that occured was:\n";
        ASSERT_EQ(r.err.compare(0, head.size(), head), 0) << r.err;
        const std::string sdl_error = r.err.substr(head.size(), r.err.find('\n', head.size()) - head.size());
        EXPECT_EQ(r.err, harness::error_block(message_for(c.file), sdl_error));
        EXPECT_EQ(harness::read_file(open_log).find(".starshards-state"), std::string::npos);
    }
    EXPECT_EQ(harness::read_file(state), saved);
    EXPECT_EQ(harness::list_dir(home.path), std::vector<std::string>{".starshards-state"});
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedData, testing::ValuesIn(all_cases()),
                         [](const testing::TestParamInfo<damage_case>& info) {
                             return case_name(info.param);
                         });

} // namespace
