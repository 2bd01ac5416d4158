// Tests of the recorder at its bounds: a game that outgrows its recording is recorded up
// to there and plays on, and the recording it has verifies.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "case_name.h"
#include "game/random.h"
#include "game/world.h"
#include "record/recorder.h"
#include "record/recording.h"
#include "recorded_game.h"
#include "state_support.h"

namespace {

constexpr char OUTGROWN[] = "Warning: the game has outgrown its recording, which ends here.\n";

std::string verified(int32_t score, int32_t level, int32_t frames)
{
    return "score " + std::to_string(score) + ", level " + std::to_string(level) + ", " + std::to_string(frames) +
           " frames: verified";
}

// One frame as the run makes it, the recorder around the game.
void recorded_frame(game_screen& loop, const frame_input& in)
{
    record_input(in, loop);
    game_frame(loop, in);
    record_frame_done(loop);
}

// A new game whose every frame brings all the input a frame takes: the ship spins and
// fires, and the rest are releases of a key not held, until the input runs out of room.
void fill_the_input(game_screen& loop)
{
    new_game(1);
    record_part_begin("test");
    game_enter(loop);
    frame_input in;
    in.count = MAX_FRAME_EVENTS;
    in.events[0] = key_input(INPUT_PRESS, KEY_LEFT);
    in.events[1] = key_input(INPUT_PRESS, KEY_SPACE);
    in.events[2] = key_input(INPUT_RELEASE, KEY_SPACE);
    for (int i = 3; i < MAX_FRAME_EVENTS; ++i) {
        in.events[i] = key_input(INPUT_RELEASE, KEY_RETURN);
    }
    while (recorder.open && !loop.done) {
        recorded_frame(loop, in);
    }
}

// A game under way in which nothing moves: the ship at rest, one rock at rest far from
// it. A first sitting of 1049 frames is left; the second fills the frames a recording
// holds, a check short of the most, since the first sitting's last 49 frames had none.
void fill_the_frames(game_screen& loop)
{
    reset_world();
    seed_random(5);
    world.game_pending = 1;
    world.lives = 3;
    world.level = 1;
    world.player_alive = 1;
    world.ship = {SHIP_UNITS_W / 2, SHIP_UNITS_H / 2, 0, 0, 90};
    world.asteroids[0].alive = 1;
    world.asteroids[0].size = 1;
    world.asteroids[0].x = 20;
    world.asteroids[0].y = 20;
    for (int k = 0; k < SHAPE_POINTS; ++k) {
        world.asteroids[0].shape[k] = {0, 60 * k};
    }
    const frame_input none{};
    record_part_begin("test");
    game_enter(loop);
    for (int f = 0; f < 1049; ++f) {
        recorded_frame(loop, none);
    }
    record_part_end(loop, false);
    record_part_begin("test");
    game_enter(loop);
    while (recorder.open && !loop.done) {
        recorded_frame(loop, none);
    }
}

struct bound_case {
    const char* name;
    void (*fill)(game_screen&);
    int32_t frames;  // recorded
    int32_t parts;
    int32_t inputs;
    int32_t checks;
};

constexpr bound_case BOUNDS[] = {
    // name                       fill              frames               parts  inputs             checks
    {"the input",                 fill_the_input,   MAX_INPUT_ENTRIES / MAX_FRAME_EVENTS, 1, MAX_INPUT_ENTRIES, MAX_INPUT_ENTRIES / MAX_FRAME_EVENTS / CHECK_EVERY},
    {"the frames over two parts", fill_the_frames,  MAX_RECORDED_FRAMES, 2,     0,                 MAX_CHECKS - 1},
};

void PrintTo(const bound_case& c, std::ostream* os)
{
    *os << c.name;
}

class RecorderBound : public RecordTest, public testing::WithParamInterface<bound_case> {};
INSTANTIATE_TEST_SUITE_P(Bounds, RecorderBound, testing::ValuesIn(BOUNDS), case_name());

TEST_P(RecorderBound, EndsTheRecordingAtItsLastFrameAndTheGamePlaysOn)
{
    const bound_case& c = GetParam();
    game_screen loop;
    int32_t score = 0;
    int32_t level = 0;
    int32_t frame_count = 0;
    bool ended_first = false;
    const std::string said = state_test::capture_stderr([&] {
        c.fill(loop);
        ended_first = loop.done != 0;
        score = world.score;
        level = world.level;
        frame_count = loop.frame_count;
        // The game goes on, unrecorded, and is left.
        frame_input in{};
        for (int f = 0; f < 100; ++f) {
            recorded_frame(loop, in);
        }
        in.count = 1;
        in.events[0] = key_input(INPUT_PRESS, KEY_ESCAPE);
        recorded_frame(loop, in);
        record_part_end(loop, false);
    });
    ASSERT_FALSE(ended_first) << "the game must outlast its recording";
    EXPECT_EQ(said, OUTGROWN);
    EXPECT_EQ(loop.frame_count, frame_count + 101);
    EXPECT_EQ(recorder.full, 1);
    EXPECT_EQ(replay.frames, c.frames);
    EXPECT_EQ(replay.parts, c.parts);
    EXPECT_EQ(replay.inputs, c.inputs);
    EXPECT_EQ(replay.checks, c.checks);
    EXPECT_EQ(replay.over, 0);
    EXPECT_EQ(verdict(encode(replay)), verified(score, level, c.frames));

    // The next sitting of the game is a recording of its own, from the game under way.
    ASSERT_EQ(world.game_pending, 1);
    play_sitting(leave_at({}, 60), 60, loop);
    EXPECT_EQ(recorder.full, 0);
    ASSERT_EQ(replay.parts, 1);
    EXPECT_FALSE(starts_new_game(replay.part[0]));
    EXPECT_EQ(verdict(encode(replay)), verified(world.score, world.level, 60));
}

// A game left and continued a hundred times fills one recording's parts; the next
// sitting begins another, from the game under way.
TEST_F(RecordTest, AHundredSittingsFillARecordingAndTheNextBeginsAnother)
{
    new_game(9);
    game_screen loop;
    const key_script leave = leave_at({}, 3);
    for (int sitting = 0; sitting < MAX_PARTS; ++sitting) {
        play_sitting(leave, 3, loop);
        game_exit(loop);
    }
    ASSERT_EQ(replay.parts, MAX_PARTS);
    const std::string full = verified(world.score, world.level, 3 * MAX_PARTS);
    EXPECT_EQ(verdict(encode(replay)), full);
    const uint64_t first = recording_identity(replay);

    play_sitting(leave, 3, loop);
    EXPECT_EQ(replay.parts, 1);
    EXPECT_FALSE(starts_new_game(replay.part[0]));
    EXPECT_NE(recording_identity(replay), first);
    const std::string next = verified(world.score, world.level, 3);
    EXPECT_EQ(verdict(encode(replay)), next);
}

} // namespace
