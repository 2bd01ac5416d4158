// Tests of recordings played again: headless and drawn alike, one game over several
// sittings, and a sitting that a later run continued from the state file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "case_name.h"
#include "fixture.h"
#include "game/random.h"
#include "game/world.h"
#include "gfx/segments.h"
#include "record/folder.h"
#include "record/play.h"
#include "record/recorder.h"
#include "record/recording.h"
#include "recorded_game.h"
#include "save/state.h"
#include "test_files.h"
#include "title_visit.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t MOST_FRAMES = 30000;

// What verify says of the game as it stands now, after so many frames in all.
std::string verified(int32_t frames)
{
    return "score " + std::to_string(world.score) + ", level " + std::to_string(world.level) + ", " +
           std::to_string(frames) + " frames: verified";
}

// Headless, with SDL's dummy display at hand for what must draw.
class PlayTest : public RecordTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(open_test_sdl()) << SDL_GetError();
        RecordTest::SetUp();
    }
};

// ---- headless and drawn --------------------------------------------------------

struct seen_check {
    int32_t frame;
    uint32_t hash;
    int32_t score;
    bool operator==(const seen_check&) const = default;
};

struct playback {
    int status;
    int32_t played;
    std::vector<seen_check> checks;  // what the game was at each check, whatever the file says
    uint64_t end;
    int32_t score;
    int32_t level;
    int frames_drawn;                // frames that left a beam
};

// Plays the recording frame by frame as watching it would, drawing into `frame` (or
// nothing), each frame's beams cleared first as the run clears them.
playback play_into(const recording& r, SDL_Surface* frame)
{
    screen = frame;
    bkgd = frame != nullptr ? test_background() : nullptr;
    playback b{};
    replay_player p;
    replay_begin(p, r);
    frame_input in;
    while (p.status == REPLAY_PLAYING) {
        replay_input(p, in);
        clear_segments();
        game_frame(p.loop, in);
        b.frames_drawn += frame_segments.count > 0 ? 1 : 0;
        if ((p.frame + 1) % CHECK_EVERY == 0) {
            b.checks.push_back({p.played + 1, check_hash(state_hash(p.loop)), world.score});
        }
        replay_frame_done(p);
    }
    b.status = p.status;
    b.played = p.played;
    b.end = state_hash(p.loop);
    b.score = world.score;
    b.level = world.level;
    screen = nullptr;
    bkgd = nullptr;
    return b;
}

TEST_F(PlayTest, HeadlessPlayReachesEveryCheckThatDrawnPlayReaches)
{
    new_game(7);
    game_screen loop;
    const int32_t frames = play_sitting(steady_player(1, MOST_FRAMES), MOST_FRAMES, loop);
    ASSERT_GT(world.level, 1) << "the game must reach a new level and its message";
    const auto r = new_recording();
    const bytes file = encode(replay);
    ASSERT_EQ(decode_recording(file.data(), file.size(), *r), nullptr);

    const playback headless = play_into(*r, nullptr);
    const playback drawn = play_into(*r, test_display());
    EXPECT_EQ(headless.status, REPLAY_VERIFIED);
    EXPECT_EQ(drawn.status, REPLAY_VERIFIED);
    EXPECT_EQ(headless.played, frames);
    EXPECT_EQ(drawn.played, frames);
    ASSERT_EQ(headless.checks.size(), static_cast<size_t>(frames / CHECK_EVERY));
    EXPECT_EQ(headless.checks, drawn.checks);
    EXPECT_EQ(headless.end, drawn.end);
    EXPECT_EQ(headless.score, drawn.score);
    EXPECT_EQ(headless.level, drawn.level);
    EXPECT_EQ(headless.frames_drawn, 0) << "headless play draws nothing";
    EXPECT_EQ(drawn.frames_drawn, frames) << "drawn play draws every frame";
}

// ---- one game over several sittings --------------------------------------------

TEST_F(PlayTest, OneGameOverThreeSittingsIsOneRecordingThatVerifies)
{
    new_game(11);
    visit_title(test_display(), 40);
    game_screen loop;
    const int32_t first = play_sitting(leave_at(steady_player(1, MOST_FRAMES), 400), MOST_FRAMES, loop);
    game_exit(loop);
    const random_state left = rng;
    visit_title(test_display(), 60);
    ASSERT_NE(std::memcmp(&rng, &left, sizeof rng), 0) << "the title screen must draw from the sequence";
    const int32_t second = play_sitting(leave_at(steady_player(1, MOST_FRAMES), 300), MOST_FRAMES, loop);
    game_exit(loop);
    visit_title(test_display(), 25);
    const int32_t third = play_sitting(steady_player(1, MOST_FRAMES), MOST_FRAMES, loop);
    ASSERT_EQ(world.game_pending, 0) << "the third sitting must end the game";
    game_exit(loop);

    EXPECT_EQ(first, 400);
    EXPECT_EQ(second, 300);
    ASSERT_EQ(replay.parts, 3);
    EXPECT_EQ(replay.part[2].frames, third);
    EXPECT_TRUE(starts_new_game(replay.part[0]));
    EXPECT_FALSE(starts_new_game(replay.part[1]));
    EXPECT_EQ(replay.over, 1);
    const std::string reached = verified(first + second + third);
    EXPECT_EQ(verdict(encode(replay)), reached);
}

// ---- a sitting continued in a later run ----------------------------------------

struct later_run {
    const char* name;
    bool file_kept;  // the first run's recording is still in the folder
};

constexpr later_run LATER_RUNS[] = {
    // name                                   file kept
    {"the recording found in its folder",     true },
    {"the recording gone from its folder",    false},
};

void PrintTo(const later_run& c, std::ostream* os)
{
    *os << c.name;
}

class LaterRun : public PlayTest, public testing::WithParamInterface<later_run> {
protected:
    void SetUp() override
    {
        PlayTest::SetUp();
        setenv("HOME", home.path.c_str(), 1);
        setenv("XDG_DATA_HOME", (home.path / "data").c_str(), 1);
    }
    test_files::temp_dir home;
};
INSTANTIATE_TEST_SUITE_P(Runs, LaterRun, testing::ValuesIn(LATER_RUNS), case_name());

// The later run's world comes from the state file; its sitting goes on from there as the
// shell begins it, reading the recording back from the folder.
TEST_P(LaterRun, GoesOnFromTheStateFileAndVerifies)
{
    const std::string folder = replay_folder();
    ASSERT_EQ(folder, (home.path / "data" / "starshards" / "replays").string());
    new_game(21);
    visit_title(test_display(), 30);
    game_screen loop;
    const int32_t first = play_sitting(leave_at(steady_player(1, MOST_FRAMES), 500), MOST_FRAMES, loop);
    game_exit(loop);
    bool removed = true;
    const std::string written = write_replay_file(folder, removed);
    ASSERT_FALSE(written.empty());
    EXPECT_FALSE(removed);
    save_state(state_file_path().c_str());
    const uint64_t left = saved_world_hash(world);

    // The next run has nothing of this one but its files.
    reset_world();
    seed_random(99);
    recorder.on = 0;
    replay.parts = 0;
    if (!GetParam().file_kept) {
        fs::remove(written);
    }
    load_state(state_file_path().c_str());
    ASSERT_EQ(saved_world_hash(world), left);
    visit_title(test_display(), 30);
    if (world.game_pending != 0 && !record_continues()) {
        EXPECT_EQ(find_continued_recording(folder), GetParam().file_kept);
    }
    const int32_t second = play_sitting(steady_player(1, MOST_FRAMES), MOST_FRAMES, loop);
    ASSERT_EQ(world.game_pending, 0) << "the later sitting must end the game";
    const std::string reached = verified(GetParam().file_kept ? first + second : second);
    const std::string rewritten = write_replay_file(folder, removed);
    ASSERT_FALSE(rewritten.empty());

    const bytes file = [&] {
        const std::string text = test_files::read_file(rewritten);
        return bytes(text.begin(), text.end());
    }();
    if (GetParam().file_kept) {
        EXPECT_EQ(rewritten, written) << "one game, one file";
        EXPECT_EQ(get_u32(file, AT_PARTS), 2u);
    } else {
        EXPECT_EQ(get_u32(file, AT_PARTS), 1u);
        EXPECT_FALSE(starts_new_game(replay.part[0]));
    }
    EXPECT_EQ(verdict(file), reached);
}

} // namespace
