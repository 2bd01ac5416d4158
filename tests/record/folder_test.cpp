// Tests of the recordings' folder: the newest and the best kept, a folder that cannot be
// written, and the recording of a game left waiting found again among others.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "case_name.h"
#include "game/world.h"
#include "record/folder.h"
#include "record/recorder.h"
#include "record/recording.h"
#include "recorded_game.h"
#include "state_support.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;
using test_files::list_dir;
using test_files::temp_dir;

// Long before any game this machine plays: 2001-09-09, 01:46:40 UTC.
constexpr int64_t LONG_AGO_MS = 1000000000000;
constexpr int64_t MINUTE_MS = 60000;

void write_bytes(const fs::path& path, const bytes& b)
{
    test_files::write_file(path, std::string(b.begin(), b.end()));
}

bytes read_bytes(const fs::path& path)
{
    const std::string text = test_files::read_file(path);
    return bytes(text.begin(), text.end());
}

std::string old_name(int minutes)
{
    return replay_file_name(LONG_AGO_MS + minutes * MINUTE_MS);
}

// A game left with Escape at the frame, as a file's bytes.
bytes left_game(uint32_t seed, int32_t leave)
{
    new_game(seed);
    game_screen loop;
    play_sitting(leave_at(steady_player(1, leave), leave), leave, loop);
    game_exit(loop);
    return encode(replay);
}

// ---- what the folder keeps -----------------------------------------------------

struct best_file {
    int index;  // among the old files, the oldest 0
    int32_t score;
};

// Old files 0 to 15 are beyond the newest hundred once the new game joins them.
constexpr int OLD_FILES = 115;
constexpr best_file BEST[] = {
    // index  score
    {2,       9000},
    {5,       8000},
    {9,       7000},
    {30,      6500},
    {15,      6000},
    {12,      5000},
    {50,      4000},
    {100,     3000},
    {1,       2000},
    {7,       1000},  // tenth: of two equal scores the newer game is the better
    {3,       1000},
};
constexpr int KEPT_BEYOND_NEWEST[] = {1, 2, 5, 7, 9, 12, 15};

TEST_F(RecordTest, TheFolderKeepsTheNewestHundredAndTheTenBest)
{
    temp_dir dir;
    const fs::path folder = dir.path / "replays";
    bytes small = left_game(5, 60);
    ASSERT_LT(replay.score, 1000) << "the new game must be none of the best";
    const size_t score_at = small.size() - 20;
    std::set<std::string> expected;
    for (int i = 0; i < OLD_FILES; ++i) {
        int32_t score = 100 + i % 7;
        for (const best_file& b : BEST) {
            score = b.index == i ? b.score : score;
        }
        put_u32(small, score_at, static_cast<uint32_t>(score));
        write_bytes(folder / old_name(i), small);
        const bool kept = i >= 16 || std::ranges::find(KEPT_BEYOND_NEWEST, i) != std::end(KEPT_BEYOND_NEWEST);
        if (kept) {
            expected.insert(old_name(i));
        }
    }
    // Nothing but recordings is counted or removed.
    struct other_file {
        const char* name;
        const char* content;
    };
    constexpr other_file OTHERS[] = {
        {"notes.txt",      "not a recording"          },
        {"short.replay",   "SSREPLAY"                 },
        {"text.replay",    "not a recording, so named"},
    };
    for (const other_file& other : OTHERS) {
        test_files::write_file(folder / other.name, other.content);
        expected.insert(other.name);
    }
    // A name begun with a dot is a file being written, whatever it holds.
    write_bytes(folder / ".new.replay", small);
    expected.insert(".new.replay");
    fs::create_directory(folder / "folder.replay");
    expected.insert("folder.replay");

    bool removed = false;
    const std::string path = write_replay_file(folder.string(), removed);
    ASSERT_FALSE(path.empty());
    expected.insert(fs::path(path).filename().string());
    EXPECT_TRUE(removed);
    EXPECT_EQ(list_dir(folder), std::vector<std::string>(expected.begin(), expected.end()));
    EXPECT_EQ(read_bytes(path), encode(replay));

    // The same game kept again removes nothing more.
    EXPECT_EQ(write_replay_file(folder.string(), removed), path);
    EXPECT_FALSE(removed);
    EXPECT_EQ(list_dir(folder).size(), expected.size());
}

// ---- a folder that cannot be written -------------------------------------------

struct unwritable {
    const char* name;
    const char* folder;  // under the test's directory
    const char* made;    // what is there: "file PATH" or "locked PATH" (a folder no user may write)
    bool as_user;        // permissions must apply: a child running as root becomes "nobody"
    const char* why;
};

constexpr unwritable UNWRITABLE[] = {
    // name                                 folder                       made             as user  why
    {"a file where the folder is",          "replays",                   "file replays",  false,   "the file cannot be written: Not a directory"},
    {"a file where a folder above it is",   "data/starshards/replays",   "file data",     false,   "the folder cannot be made: Not a directory"},
    {"a folder that cannot be written",     "replays",                   "locked replays", true,   "the file cannot be written: Permission denied"},
    {"a folder above that cannot be written", "data/starshards/replays", "locked data",   true,    "the folder cannot be made: Permission denied"},
};

void PrintTo(const unwritable& c, std::ostream* os)
{
    *os << c.name;
}

class UnwritableFolder : public RecordTest, public testing::WithParamInterface<unwritable> {};
INSTANTIATE_TEST_SUITE_P(Folders, UnwritableFolder, testing::ValuesIn(UNWRITABLE), case_name());

// Three sittings, each kept when it is left: one warning line in the run, and the game
// and its recording go on as if the files were kept.
TEST_P(UnwritableFolder, CostsOneWarningLineAndTheGamePlaysOn)
{
    const unwritable& c = GetParam();
    temp_dir dir;
    const std::string made = c.made;
    const fs::path there = dir.path / made.substr(made.find(' ') + 1);
    if (made.starts_with("file")) {
        test_files::write_file(there, "in the way\n");
    } else {
        fs::create_directories(there);
        ASSERT_EQ(chmod(there.c_str(), 0555), 0);
    }
    const std::string folder = (dir.path / c.folder).string();
    constexpr int32_t SITTING = 100;

    const state_test::child_result r = state_test::in_child([&] {
        if (c.as_user && !state_test::drop_root()) {
            _exit(state_test::SKIP_STATUS);
        }
        new_game(3);
        game_screen loop;
        int failed = 0;
        int32_t frames = 0;
        for (int sitting = 0; sitting < 3; ++sitting) {
            frames += play_sitting(leave_at(steady_player(1, SITTING), SITTING), SITTING, loop);
            game_exit(loop);
            bool removed = false;
            failed |= write_replay_file(folder, removed).empty() ? 0 : 1;
        }
        const std::string end = ", " + std::to_string(frames) + " frames: verified";
        const std::string said = verdict(encode(replay));
        failed |= replay.parts == 3 && said.ends_with(end) ? 0 : 2;
        failed |= frames == 3 * SITTING ? 0 : 4;
        _exit(failed);
    });
    if (r.exit_status == state_test::SKIP_STATUS) {
        GTEST_SKIP() << "root could not be given up";
    }
    EXPECT_EQ(r.exit_status, 0) << "1: a file was written, 2: the recording does not verify, 4: the game stopped";
    EXPECT_EQ(r.err, "Warning: the game's recording cannot be kept in " + folder + ": " + c.why + "\n");
}

// ---- the recording of a game continued -----------------------------------------

struct continued_case {
    const char* name;
    const char* world;  // the world of the game continued: "A", "B" or "elsewhere"
    const char* found;  // the file its recording is read from; nullptr: none
};

constexpr continued_case CONTINUED[] = {
    // name                                    world        found
    {"the older of two games left waiting",    "A",         "A"    },
    {"the newer of two games left waiting",    "B",         "B"    },
    {"a world no recording ended in",          "elsewhere", nullptr},
};

void PrintTo(const continued_case& c, std::ostream* os)
{
    *os << c.name;
}

class ContinuedRecording : public RecordTest, public testing::WithParamInterface<continued_case> {};
INSTANTIATE_TEST_SUITE_P(Worlds, ContinuedRecording, testing::ValuesIn(CONTINUED), case_name());

// Newest first in the folder: a damaged copy of A, then A under other rules, then B,
// then A itself. Only a recording of these rules that ended in the world is taken.
TEST_P(ContinuedRecording, IsFoundAmongOthersUnderTheseRulesAlone)
{
    const continued_case& c = GetParam();
    temp_dir dir;
    const fs::path folder = dir.path / "replays";
    const bytes a = left_game(3, 100);
    const world_rec world_a = world;
    const bytes b = left_game(4, 150);
    const world_rec world_b = world;
    bytes other_rules = a;
    other_rules[AT_RULES] ^= 1;
    const bytes damaged(a.begin(), a.begin() + static_cast<ptrdiff_t>(a.size() / 2));
    write_bytes(folder / old_name(1), a);
    write_bytes(folder / old_name(2), b);
    write_bytes(folder / old_name(3), other_rules);
    write_bytes(folder / old_name(4), damaged);
    const std::string path_a = (folder / old_name(1)).string();
    const std::string path_b = (folder / old_name(2)).string();

    const std::string w = c.world;
    world = w == "B" ? world_b : world_a;
    if (w == "elsewhere") {
        world.ship.x ^= 16;
    }
    recorder.on = 0;
    replay.parts = 0;
    const bool found = find_continued_recording(folder.string());
    ASSERT_EQ(found, c.found != nullptr);
    if (!found) {
        EXPECT_EQ(recorder.on, 0);
        return;
    }
    const std::string f = c.found;
    EXPECT_EQ(encode(replay), f == "A" ? a : b);
    EXPECT_TRUE(record_continues());
    bool removed = false;
    EXPECT_EQ(write_replay_file(folder.string(), removed), f == "A" ? path_a : path_b) << "its own file, kept again";
}

} // namespace
