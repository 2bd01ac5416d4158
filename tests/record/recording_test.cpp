// Tests of a recording's file: a game recorded, read back and played again; a changed
// input and a raised score found at the right frame; damaged files refused in one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "case_name.h"
#include "game/world.h"
#include "record/play.h"
#include "record/recorder.h"
#include "record/recording.h"
#include "recorded_game.h"

namespace {

constexpr int32_t MOST_FRAMES = 30000;

// The codes of the input entries: a key pressed, a key released (0x10 + key).
constexpr uint8_t PRESS_LEFT = 0x00;
constexpr uint8_t PRESS_UP = 0x02;
constexpr uint8_t PRESS_SPACE = 0x03;
constexpr uint8_t RELEASE_LEFT = 0x10;
constexpr uint8_t RELEASE_RIGHT = 0x11;

struct played_game {
    bytes file;
    int32_t frames;
    int32_t score;
    int32_t level;
    world_rec end;
};

// A new game on the seed, played by the steady player until it ends or is left.
played_game play_game(uint32_t seed, int32_t leave)
{
    new_game(seed);
    game_screen loop;
    const key_script player = steady_player(1, MOST_FRAMES);
    const int32_t frames = play_sitting(leave > 0 ? leave_at(player, leave) : player, MOST_FRAMES, loop);
    return {encode(replay), frames, world.score, world.level, world};
}

std::string verified(int32_t score, int32_t level, int32_t frames)
{
    return "score " + std::to_string(score) + ", level " + std::to_string(level) + ", " + std::to_string(frames) +
           " frames: verified";
}

std::string out_of_sync(int32_t frame)
{
    return "out of sync at frame " + std::to_string(frame);
}

// ---- a game and its file -------------------------------------------------------

struct game_case {
    const char* name;
    uint32_t seed;
    int32_t leave;  // Escape at this frame; 0: played to the game's end
};

constexpr game_case GAMES[] = {
    // name                    seed  leave
    {"played to its end",      7,    0  },
    {"played to its end too",  1234, 0  },
    {"left with Escape",       7,    777},
};

void PrintTo(const game_case& c, std::ostream* os)
{
    *os << c.name;
}

class RecordedGame : public RecordTest, public testing::WithParamInterface<game_case> {};
INSTANTIATE_TEST_SUITE_P(Games, RecordedGame, testing::ValuesIn(GAMES), case_name());

TEST_P(RecordedGame, ReadsBackAsWrittenAndVerifiesWithWhatTheGameReached)
{
    const game_case& c = GetParam();
    const played_game g = play_game(c.seed, c.leave);
    if (c.leave > 0) {
        ASSERT_EQ(g.frames, c.leave);
    } else {
        ASSERT_LT(g.frames, MOST_FRAMES) << "the game must end by itself";
        ASSERT_EQ(world.game_pending, 0);
    }
    ASSERT_GT(g.score, 0) << "the player must hit something";

    const auto r = new_recording();
    ASSERT_EQ(decode_recording(g.file.data(), g.file.size(), *r), nullptr);
    EXPECT_EQ(r->parts, 1);
    EXPECT_EQ(r->frames, g.frames);
    EXPECT_EQ(r->score, g.score);
    EXPECT_EQ(r->level, g.level);
    EXPECT_EQ(r->over, c.leave > 0 ? 0 : 1);
    EXPECT_EQ(r->checks, g.frames / CHECK_EVERY);
    EXPECT_EQ(r->inputs, static_cast<int32_t>(steady_player(1, g.frames).size()) + (c.leave > 0 ? 1 : 0));
    EXPECT_EQ(encode(*r), g.file);
    EXPECT_EQ(verdict(g.file), verified(g.score, g.level, g.frames));
}

// ---- a changed input -----------------------------------------------------------

struct input_entry {
    size_t at;      // its wait byte; the code follows
    int32_t frame;  // in its part
    uint8_t wait;
    uint8_t code;
};

std::vector<input_entry> entries_of(const bytes& file, const part_layout& p)
{
    std::vector<input_entry> entries;
    int32_t frame = 0;
    for (size_t at = p.input; at < p.checks_count; at += 2) {
        frame += file[at];
        entries.push_back({at, frame, file[at], file[at + 1]});
    }
    return entries;
}

enum changed_byte : int { WAIT, CODE };

struct input_change {
    const char* name;
    uint8_t code;   // the entry changed: the first with this code...
    int32_t after;  // ...after this frame, or (-1) the last with it
    changed_byte what;
    int step;       // added to the wait, or the code's new value
};

constexpr input_change INPUT_CHANGES[] = {
    // name                                 code           after  what  step
    {"a shot becomes a turn",               PRESS_SPACE,   300,   CODE, PRESS_LEFT   },
    {"a turn's end becomes another's",      RELEASE_LEFT,  300,   CODE, RELEASE_RIGHT},
    {"a thrust one frame sooner",           PRESS_UP,      300,   WAIT, -1           },
    {"a shot one frame later",              PRESS_SPACE,   1000,  WAIT, +1           },
    {"the first input of all",              PRESS_SPACE,   0,     CODE, PRESS_UP     },
    {"a shot after the last check",         PRESS_SPACE,   -1,    CODE, PRESS_LEFT   },
};

void PrintTo(const input_change& c, std::ostream* os)
{
    *os << c.name;
}

class ChangedInput : public RecordTest, public testing::WithParamInterface<input_change> {};
INSTANTIATE_TEST_SUITE_P(Changes, ChangedInput, testing::ValuesIn(INPUT_CHANGES), case_name());

// The game differs from the frame of the changed input on, and the first check at or
// after it says so; after the last check, the part's end does.
TEST_P(ChangedInput, IsOutOfSyncAtTheNextCheck)
{
    const input_change& c = GetParam();
    const played_game g = play_game(7, 0);
    bytes file = g.file;
    const part_layout p = layout_of(file).parts.at(0);
    const std::vector<input_entry> entries = entries_of(file, p);
    const input_entry* e = nullptr;
    for (const input_entry& k : entries) {
        if (k.code == c.code && (c.after < 0 || (k.frame > c.after && e == nullptr))) {
            e = &k;
        }
    }
    ASSERT_NE(e, nullptr);
    int32_t changed_from = e->frame;
    if (c.what == CODE) {
        file[e->at + 1] = static_cast<uint8_t>(c.step);
    } else {
        ASSERT_GE(e->wait + c.step, 0);
        file[e->at] = static_cast<uint8_t>(e->wait + c.step);
        changed_from = std::min(e->frame, e->frame + c.step);
    }
    const int32_t last_check = g.frames / CHECK_EVERY * CHECK_EVERY;
    if (c.after < 0) {
        ASSERT_GT(changed_from, last_check) << "the game must end past its last check";
    }
    const int32_t next_check = (changed_from + CHECK_EVERY - 1) / CHECK_EVERY * CHECK_EVERY;
    EXPECT_EQ(verdict(file), out_of_sync(next_check <= last_check ? next_check : g.frames))
        << "changed at frame " << changed_from;
}

// ---- a raised score ------------------------------------------------------------

struct raised_score {
    const char* name;
    int check;  // the check whose score is raised; -1: the end's
    int by;
};

constexpr raised_score RAISED_SCORES[] = {
    // name                     check  by
    {"the first check",         0,     10     },
    {"a check in the middle",   12,    1      },
    {"the last check",          -2,    1000   },
    {"the end",                 -1,    10     },
    {"the end, by a lot",       -1,    1 << 24},
};

void PrintTo(const raised_score& c, std::ostream* os)
{
    *os << c.name;
}

class RaisedScore : public RecordTest, public testing::WithParamInterface<raised_score> {};
INSTANTIATE_TEST_SUITE_P(Scores, RaisedScore, testing::ValuesIn(RAISED_SCORES), case_name());

TEST_P(RaisedScore, IsRefused)
{
    const raised_score& c = GetParam();
    const played_game g = play_game(7, 0);
    bytes file = g.file;
    const file_layout l = layout_of(file);
    const int checks = g.frames / CHECK_EVERY;
    size_t at = l.end + 4;
    int32_t refused_at = g.frames;
    if (c.check != -1) {
        const int check = c.check >= 0 ? c.check : checks - 1;
        ASSERT_LT(check, checks);
        at = l.parts[0].checks + 8 * static_cast<size_t>(check) + 4;
        refused_at = (check + 1) * CHECK_EVERY;
    }
    put_u32(file, at, get_u32(file, at) + static_cast<uint32_t>(c.by));
    EXPECT_EQ(verdict(file), out_of_sync(refused_at));
}

// A part's start on the calendar, whatever the file says: times before 1970 count down
// with the milliseconds still 0 to 999, as far as the file's 64 bits reach.
struct moment_case {
    const char* name;
    int64_t unix_ms;
    utc_moment want;
};

constexpr int64_t A_GAME_MS = 1799018184512;  // 2027-01-03 23:16:24.512 UTC

const moment_case MOMENTS[] = {
    {"epoch",                0,                     {1970, 1, 1, 0, 0, 0, 0}},
    {"a millisecond after",  1,                     {1970, 1, 1, 0, 0, 0, 1}},
    {"a millisecond before", -1,                    {1969, 12, 31, 23, 59, 59, 999}},
    {"a second before",      -1000,                 {1969, 12, 31, 23, 59, 59, 0}},
    {"a leap day",           1709209845123,         {2024, 2, 29, 12, 30, 45, 123}},
    {"a game of our time",   A_GAME_MS,             {2027, 1, 3, 23, 16, 24, 512}},
    {"the largest",          INT64_MAX,             {292278994, 8, 17, 7, 12, 55, 807}},
    {"the smallest",         INT64_MIN,             {-292275055, 5, 16, 16, 47, 4, 192}},
};

void PrintTo(const moment_case& c, std::ostream* os)
{
    *os << c.name;
}

class Moment : public testing::TestWithParam<moment_case> {};
INSTANTIATE_TEST_SUITE_P(Times, Moment, testing::ValuesIn(MOMENTS), case_name());

TEST_P(Moment, ReadsAsTheUtcCalendar)
{
    const moment_case& c = GetParam();
    const utc_moment got = utc_of(c.unix_ms);
    const int want[] = {c.want.year,   c.want.month,  c.want.day,        c.want.hour,
                        c.want.minute, c.want.second, c.want.millisecond};
    const int have[] = {got.year, got.month, got.day, got.hour, got.minute, got.second, got.millisecond};
    EXPECT_TRUE(std::equal(std::begin(want), std::end(want), std::begin(have)))
        << got.year << '-' << got.month << '-' << got.day << ' ' << got.hour << ':' << got.minute << ':'
        << got.second << '.' << got.millisecond;
}

} // namespace
