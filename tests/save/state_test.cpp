// Tests of the state file's bytes and of its reading rules: versions, first lines, damaged files.
#include <climits>
#include <cstdint>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "game/world.h"
#include "save/state.h"
#include "state_support.h"

using namespace state_test;

namespace {

// HEADER has 22 bytes with its line feed and VERSION has 12, so the fields of a standard file
// begin at offset 34, which is OFF_GAME_PENDING. The other OFF_ constants hold only behind a first
// line of this length.
const std::string HEADER = "Starshards State File\n";
const std::string VERSION = "2001.12.01e\n";

// The largest speed a file may give each moving thing, on each axis: the ship; a bullet,
// which also stands for what one hit adds to a rock; a rock, by size, one hit more for
// each split from the largest; debris, a third of a hit on the fastest rock and a bit.
constexpr int32_t SHIP_SPEED = 1 << 28;
// ROCK_SPEED is indexed by size, and its entry 0 only keeps the index equal to the size. The
// largest value, 4 * SPEED, is 536870912 and fits an int32_t.
constexpr int32_t SPEED = 1 << 27;
constexpr int32_t ROCK_SPEED[5] = {0, 4 * SPEED, 3 * SPEED, 2 * SPEED, SPEED};
// The 5 is the fastest rock's 4 plus 1 for the hit. 5 * SPEED is 671088640, still inside an
// int32_t, so multiplying before dividing is exact; the limit comes to 223696213 + 8 = 223696221.
constexpr int32_t BIT_SPEED = 5 * SPEED / 3 + 8;

// The fixture without its two text lines: the fields alone.
std::string known_body()
{
    // Cuts the first 34 bytes by length without looking at them. Tests put other first lines or
    // versions in front of the rest, so that the text lines are the only thing that differs from a
    // good file.
    return known_world_bytes().substr(HEADER.size() + VERSION.size());
}

// Saves the current globals through a real file and hands back its bytes. The directory object
// outlives the read, because the return value is built before the locals are destroyed.
std::string saved_bytes()
{
    temp_dir dir;
    const fs::path path = dir.path / STATE_NAME;
    save_state(path.c_str());
    return read_file(path);
}

// Loads the bytes over the sentinel world; returns what went to standard error.
std::string load_bytes(const std::string& bytes)
{
    // Overwrites the global world, so a caller that needs the earlier world must take
    // describe_world() or saved_bytes() before calling this.
    temp_dir dir;
    const fs::path path = dir.path / STATE_NAME;
    write_file(path, bytes);
    // The sentinel differs from the known world in every field. After a good load, a field that
    // the loader skipped still shows its sentinel value; after a refused load, any field that was
    // touched stands out.
    set_sentinel_world();
    return capture_stderr([&] { load_state(path.c_str()); });
}

// Reports where two files part instead of printing nearly two kilobytes of binary data. The offset
// can be looked up among the OFF_ constants to find the field.
testing::AssertionResult same_bytes(const std::string& got, const std::string& want)
{
    if (got == want) {
        return testing::AssertionSuccess();
    }
    size_t i = 0;
    // When one string is the start of the other, the loop stops at the shorter length: "abc"
    // against "abcd" reports sizes 3 and 4 and offset 3.
    while (i < got.size() && i < want.size() && got[i] == want[i]) {
        ++i;
    }
    return testing::AssertionFailure() << "sizes " << got.size() << " and " << want.size()
                                       << ", first difference at offset " << i;
}

// Takes the bytes by value and returns the changed copy, so the caller's good file stays intact
// and calls can be nested to change several fields. The value goes in little-endian: 5120 is
// stored as 00 14 00 00.
std::string with_word(std::string bytes, size_t offset, int32_t value)
{
    put_word(bytes, offset, value);
    return bytes;
}

std::string with_byte(std::string bytes, size_t offset, uint8_t value)
{
    // at() throws for an offset outside the string, so a wrong offset ends the test instead of
    // writing past the buffer.
    bytes.at(offset) = static_cast<char>(value);
    return bytes;
}

std::string with_tail(std::string bytes, const std::string& tail)
{
    return bytes + tail;
}

// Fills the world with values that the loader accepts and that the file can carry without loss;
// otherwise the round trip would not give back an equal world. A rule that changes in the loader
// has to change here too.
void set_random_world(std::mt19937& rng)
{
    // Both ends are included, and lo must not exceed hi. The generator is held by reference, so
    // each draw moves it on, and a fixed seed repeats the same worlds with the same standard
    // library.
    auto range = [&](int32_t lo, int32_t hi) {
        return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
    };
    auto any = [&] { return range(INT32_MIN, INT32_MAX); };

    // Anything in the world that is not assigned below then has its start value and not a leftover
    // of the previous round.
    reset_world();
    world.game_pending = range(0, 1);
    // Lives, level and the die timer take one byte each in the file, so larger or negative values
    // would come back changed. The two flags are held to 0 and 1 because a 2 is refused.
    world.lives = range(0, 255);
    world.level = range(0, 255);
    world.player_alive = range(0, 1);
    world.player_die_timer = range(0, 255);
    // The score has an upper limit but no lower one, while the high score may be any 32-bit value.
    world.score = range(INT32_MIN, 2000000000);
    world.high = any();
    // The ship's field is 5120 by 3840, sixteen times the 320 by 240 used for the other things on
    // each axis, so the position ranges must not be swapped. The draws in a braced list run from
    // left to right, which keeps the sequence repeatable.
    world.ship = {range(0, 5119), range(0, 3839), range(-SHIP_SPEED, SHIP_SPEED),
            range(-SHIP_SPEED, SHIP_SPEED), range(0, 359)};
    // Position and speed stay in range even when the timer is zero or less, since the loader
    // checks resting bullets as well.
    for (bullet_rec& b : world.bullets) {
        b = {range(-100, BULLET_LIFE), range(0, 319), range(0, 239), range(-SPEED, SPEED),
             range(-SPEED, SPEED)};
    }
    // Free slots carry whatever they hold, but for a size the game could leave.
    for (asteroid_rec& a : world.asteroids) {
        if (range(0, 1) == 1) {
            // The size has to be drawn before the speeds because it picks their limit: size 4
            // allows SPEED and size 1 allows four times that.
            const int32_t size = range(1, 4);
            const int32_t top = ROCK_SPEED[size];
            // Spin runs from -3 to 2 and is not symmetric: -4 and 3 are both refused. The empty
            // braces clear the outline, which the loop below then fills.
            a = {1, size, range(0, 319), range(0, 239), range(-top, top), range(-top, top),
                 range(0, 359), range(-3, 2), {}};
            for (shape_point& p : a.shape) {
                p = {range(0, 2), range(0, 359)};
            }
        } else {
            // Alive is 0, so the other fields may be anything, but the size still has to lie
            // between 0 and 4 for the file to load.
            a = {0, range(0, 4), any(), any(), any(), any(), any(), any(), {}};
            for (shape_point& p : a.shape) {
                p = {any(), any()};
            }
        }
    }
    for (bit_rec& b : world.bits) {
        const int32_t timer = range(-50, BIT_LIFE);
        // Debris counts as live only with a timer above zero. Unlike a resting bullet, a free
        // piece is not checked for position or speed, so its other fields may take any value.
        if (timer > 0) {
            b = {timer, range(0, 319), range(0, 239), range(-BIT_SPEED, BIT_SPEED),
                 range(-BIT_SPEED, BIT_SPEED)};
        } else {
            b = {timer, any(), any(), any(), any()};
        }
    }
}

// Compares with checked-in bytes and not with a reload. A change of field order, width or byte
// order made in both saving and loading would pass a round trip but fails here.
TEST(StateBytes, TheKnownWorldIsSavedAsTheFixture)
{
    set_known_world();
    EXPECT_TRUE(same_bytes(saved_bytes(), known_world_bytes()));
}

// Needs reset_world() to leave every saved field at zero; a start value other than zero would show
// up as a difference at that field's offset.
TEST(StateBytes, AFreshWorldIsTheTwoLinesAndZeros)
{
    reset_world();
    EXPECT_TRUE(same_bytes(saved_bytes(), zero_world_bytes()));
}

TEST(StateBytes, TheFixtureLoadsAsTheKnownWorld)
{
    set_known_world();
    // Taken before the load, because load_bytes() replaces the known world with the sentinel one.
    const std::string want = describe_world();
    EXPECT_EQ(load_bytes(known_world_bytes()), "");
    EXPECT_EQ(describe_world(), want);
}

// Covers combinations that the fixture lacks. The seed is fixed, so a failing round number can be
// reproduced.
TEST(StateBytes, RandomWorldsComeBackUnchanged)
{
    std::mt19937 rng(20011201);
    for (int round = 0; round < 40; ++round) {
        set_random_world(rng);
        const std::string want = describe_world();
        // Both the description and the bytes must be taken from the random world before
        // load_bytes() writes the sentinel over it.
        const std::string bytes = saved_bytes();
        // A wrong size ends the test at once, since the comparisons after it would only repeat the
        // same failure.
        ASSERT_EQ(bytes.size(), FILE_SIZE);
        EXPECT_EQ(load_bytes(bytes), "") << "round " << round;
        EXPECT_EQ(describe_world(), want) << "round " << round;
    }
}

// Saving keeps the value modulo 256 and loading reads it as unsigned: 300 is 256 + 44 and returns
// as 44, and -1 returns as 255. Such a file is accepted without a message.
TEST(StateBytes, OneByteFieldsComeBackAsTheirLowEightBits)
{
    struct row {
        const char* name;
        // Points into the global world, which is filled in place, so the same pointer serves to
        // set the value before the save and to read it after the load.
        int* field;
        int value;
        int back;
    };
    const row rows[] = {
        {"lives 300",           &world.lives,            300,  44},
        {"lives -1",            &world.lives,             -1, 255},
        {"level 256",           &world.level,            256,   0},
        {"level 511",           &world.level,            511, 255},
        {"die timer -1",        &world.player_die_timer,  -1, 255},
        {"die timer 255",       &world.player_die_timer, 255, 255},
    };
    for (const row& r : rows) {
        // Puts back the fields that the previous row changed, so that a row alters just its own
        // field.
        set_known_world();
        *r.field = r.value;
        const std::string bytes = saved_bytes();
        EXPECT_EQ(load_bytes(bytes), "") << r.name;
        EXPECT_EQ(*r.field, r.back) << r.name;
    }
}

struct file_case {
    const char* name;
    std::string bytes;
};

// The second line must match byte for byte, line feed included. A file that ends before that line
// is complete gets the version message too, not the one for damage.
TEST(StateVersion, AnotherSecondLineRestoresNothing)
{
    // Valid fields follow in most rows, so a refusal there can come only from the lines before
    // them.
    const std::string body = known_body();
    const file_case rows[] = {
        {"carriage return before the line feed", HEADER + "2001.12.01e\r\n" + body},
        {"other letter case",                    HEADER + "2001.12.01E\n" + body},
        {"an older version",                     HEADER + "2001.12.01d\n" + body},
        {"a blank after the version",            HEADER + "2001.12.01e \n" + body},
        {"only the header line",                 HEADER},
        {"the header without its line feed",     "Starshards State File"},
        {"an empty file",                        ""},
        {"the version as the last line, no feed", HEADER + "2001.12.01e"},
        // Read in pieces of 255: the second piece is the rest of the first line.
        {"a first line of 256 characters",       std::string(255, 'x') + "\n" + VERSION + body},
    };
    for (const file_case& c : rows) {
        // Needed before the description is taken, although load_bytes() sets the same world again:
        // want has to describe the sentinel for the comparison after the load.
        set_sentinel_world();
        const std::string want = describe_world();
        EXPECT_EQ(load_bytes(c.bytes), VERSION_MESSAGE) << c.name;
        EXPECT_EQ(describe_world(), want) << c.name;
    }
}

// The first line's text is not checked, only its length matters. 254 characters and a line feed
// make 255 and fit in one piece; one character more would leave the line feed to be read as the
// second line.
TEST(StateVersion, AnyFirstLinePasses)
{
    set_known_world();
    const std::string want = describe_world();
    const std::string body = known_body();
    const file_case rows[] = {
        {"the header",                       HEADER + VERSION + body},
        {"an empty line",                    "\n" + VERSION + body},
        {"another text",                     "Some other game's save\n" + VERSION + body},
        {"a carriage return",                "Starshards State File\r\n" + VERSION + body},
        {"255 characters with the line feed", std::string(254, 'y') + "\n" + VERSION + body},
        {"bytes that are not text",          std::string("\x01\x7f\xff\xfe\n") + VERSION + body},
    };
    for (const file_case& c : rows) {
        // Each load starts from the sentinel world, so a row cannot pass on what the row before it
        // loaded.
        EXPECT_EQ(load_bytes(c.bytes), "") << c.name;
        EXPECT_EQ(describe_world(), want) << c.name;
    }
}

// Does not use load_bytes(), which would put the sentinel in place first. The zeros checked below
// are the start values that a refused load leaves alone, even though valid fields with other
// values follow the version line.
TEST(StateVersion, AfterAMismatchHighScoreAndPendingGameAreZero)
{
    // As the program starts: everything at its start value, then the load.
    reset_world();
    temp_dir dir;
    const fs::path path = dir.path / STATE_NAME;
    write_file(path, HEADER + "2001.12.01e\r\n" + known_body());
    EXPECT_EQ(capture_stderr([&] { load_state(path.c_str()); }), VERSION_MESSAGE);
    EXPECT_EQ(world.high, 0);
    EXPECT_EQ(world.score, 0);
    EXPECT_EQ(world.game_pending, 0);
}

// The file is not created in the new directory. A missing file is the normal state before the
// first save, so it gives no message, unlike an empty file, which gets the version message.
TEST(StateVersion, AnAbsentFileIsSilent)
{
    temp_dir dir;
    const fs::path path = dir.path / STATE_NAME;
    set_sentinel_world();
    const std::string want = describe_world();
    EXPECT_EQ(capture_stderr([&] { load_state(path.c_str()); }), "");
    EXPECT_EQ(describe_world(), want);
}

// A FIFO that nobody writes to reads as an empty file: the message, and no hang.
TEST(StateVersion, AFifoWithNothingWritingReadsAsEmpty)
{
    temp_dir dir;
    const fs::path path = dir.path / STATE_NAME;
    ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
    // The load runs in a child so that a blocked open or read cannot hang the whole test program.
    // If the alarm goes off, its signal ends the child, exit_status stays -1 and the check for 0
    // fails.
    const child_result r = in_child([&] {
        alarm(10);  // a load that waits for a writer ends the child, and the case fails
        load_state(path.c_str());
    });
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, VERSION_MESSAGE);
}

// Starts from a file that loads and breaks one thing in it, mostly by the smallest step past a
// limit. The world must stay wholly untouched, even when the bad value is in the debris at the
// end, so the loader cannot store fields in the world while it is still checking.
TEST(StateDamage, ShortOrImpossibleFilesRestoreNothing)
{
    // The cuts follow the offsets: 37 leaves out player_alive and what follows, 41 falls two bytes
    // into the score that begins at 39, and 1826 lacks just the last byte.
    const std::string k = known_world_bytes();
    const file_case rows[] = {
        {"the two lines and no field",       k.substr(0, 34)},
        {"ends inside the one-byte fields",  k.substr(0, 37)},
        {"ends inside the score",            k.substr(0, 41)},
        {"ends inside the bullets",          k.substr(0, 100)},
        {"ends inside the rocks",            k.substr(0, 1000)},
        {"ends inside the debris",           k.substr(0, 1500)},
        {"one byte short",                   k.substr(0, FILE_SIZE - 1)},
        {"game_pending 2",                   with_byte(k, OFF_GAME_PENDING, 2)},
        {"player_alive 2",                   with_byte(k, OFF_PLAYER_ALIVE, 2)},
        {"player_alive 255",                 with_byte(k, OFF_PLAYER_ALIVE, 255)},
        {"score one past the limit",         with_word(k, OFF_SCORE, 2000000001)},
        {"score at the largest int",         with_word(k, OFF_SCORE, INT32_MAX)},
        {"ship x 5120",                      with_word(k, ship_offset(SHIP_X), 5120)},
        {"ship x -1",                        with_word(k, ship_offset(SHIP_X), -1)},
        {"ship y 3840",                      with_word(k, ship_offset(SHIP_Y), 3840)},
        {"ship y -1",                        with_word(k, ship_offset(SHIP_Y), -1)},
        {"ship xm past the limit",           with_word(k, ship_offset(SHIP_XM), SHIP_SPEED + 1)},
        {"ship xm below the limit",          with_word(k, ship_offset(SHIP_XM), -SHIP_SPEED - 1)},
        {"ship ym the smallest int",         with_word(k, ship_offset(SHIP_YM), INT32_MIN)},
        {"ship ym past the limit",           with_word(k, ship_offset(SHIP_YM), SHIP_SPEED + 1)},
        {"ship ym below the limit",          with_word(k, ship_offset(SHIP_YM), -SHIP_SPEED - 1)},
        {"ship angle 360",                   with_word(k, ship_offset(SHIP_ANGLE), 360)},
        {"ship angle -1",                    with_word(k, ship_offset(SHIP_ANGLE), -1)},
        {"bullet timer 31",                  with_word(k, bullet_offset(0, TIMER), 31)},
        // A resting bullet moves once more when a level begins.
        {"resting bullet x 320",             with_word(k, bullet_offset(1, SLOT_X), 320)},
        {"bullet y -1",                      with_word(k, bullet_offset(2, SLOT_Y), -1)},
        {"bullet xm past the limit",         with_word(k, bullet_offset(0, SLOT_XM), SPEED + 1)},
        {"bullet xm below the limit",        with_word(k, bullet_offset(2, SLOT_XM), -SPEED - 1)},
        {"bullet ym past the limit",         with_word(k, bullet_offset(0, SLOT_YM), SPEED + 1)},
        {"bullet ym below the limit",        with_word(k, bullet_offset(2, SLOT_YM), -SPEED - 1)},
        {"resting bullet ym the smallest",   with_word(k, bullet_offset(1, SLOT_YM), INT32_MIN)},
        {"rock size 0",                      with_word(k, rock_offset(0, SIZE), 0)},
        {"rock size 5",                      with_word(k, rock_offset(1, SIZE), 5)},
        {"rock size -1",                     with_word(k, rock_offset(3, SIZE), -1)},
        {"rock x 320",                       with_word(k, rock_offset(0, ROCK_X), 320)},
        {"rock x -1",                        with_word(k, rock_offset(4, ROCK_X), -1)},
        {"rock y 240",                       with_word(k, rock_offset(0, ROCK_Y), 240)},
        // Rocks 0, 1, 6 and 3 have the sizes 1 to 4.
        {"size-1 rock xm past its limit",    with_word(k, rock_offset(0, ROCK_XM), ROCK_SPEED[1] + 1)},
        {"size-1 rock xm below its limit",   with_word(k, rock_offset(0, ROCK_XM), -ROCK_SPEED[1] - 1)},
        {"size-1 rock ym past its limit",    with_word(k, rock_offset(0, ROCK_YM), ROCK_SPEED[1] + 1)},
        {"size-1 rock ym below its limit",   with_word(k, rock_offset(0, ROCK_YM), -ROCK_SPEED[1] - 1)},
        {"size-2 rock xm past its limit",    with_word(k, rock_offset(1, ROCK_XM), ROCK_SPEED[2] + 1)},
        {"size-2 rock xm below its limit",   with_word(k, rock_offset(1, ROCK_XM), -ROCK_SPEED[2] - 1)},
        {"size-2 rock ym past its limit",    with_word(k, rock_offset(1, ROCK_YM), ROCK_SPEED[2] + 1)},
        {"size-2 rock ym below its limit",   with_word(k, rock_offset(1, ROCK_YM), -ROCK_SPEED[2] - 1)},
        {"size-3 rock xm past its limit",    with_word(k, rock_offset(6, ROCK_XM), ROCK_SPEED[3] + 1)},
        {"size-3 rock xm below its limit",   with_word(k, rock_offset(6, ROCK_XM), -ROCK_SPEED[3] - 1)},
        {"size-3 rock ym past its limit",    with_word(k, rock_offset(6, ROCK_YM), ROCK_SPEED[3] + 1)},
        {"size-3 rock ym below its limit",   with_word(k, rock_offset(6, ROCK_YM), -ROCK_SPEED[3] - 1)},
        {"size-4 rock xm past its limit",    with_word(k, rock_offset(3, ROCK_XM), ROCK_SPEED[4] + 1)},
        {"size-4 rock xm below its limit",   with_word(k, rock_offset(3, ROCK_XM), -ROCK_SPEED[4] - 1)},
        {"size-4 rock ym past its limit",    with_word(k, rock_offset(3, ROCK_YM), ROCK_SPEED[4] + 1)},
        {"size-4 rock ym below its limit",   with_word(k, rock_offset(3, ROCK_YM), -ROCK_SPEED[4] - 1)},
        {"rock angle 360",                   with_word(k, rock_offset(0, ROCK_ANGLE), 360)},
        {"rock angle -8",                    with_word(k, rock_offset(7, ROCK_ANGLE), -8)},
        {"rock spin 3",                      with_word(k, rock_offset(0, SPIN), 3)},
        {"rock spin -4",                     with_word(k, rock_offset(9, SPIN), -4)},
        {"vertex indent 3",                  with_word(k, rock_offset(0, VERTEX), 3)},
        {"vertex indent -1",                 with_word(k, rock_offset(1, VERTEX + 10), -1)},
        {"vertex angle 360",                 with_word(k, rock_offset(0, VERTEX + 5), 360)},
        {"vertex angle -1",                  with_word(k, rock_offset(3, VERTEX + 7), -1)},
        // Any alive other than 0 holds a rock, whose fields then count.
        {"a free rock made alive with size 0",
         with_word(with_word(k, rock_offset(2, SIZE), 0), rock_offset(2, ALIVE), 5)},
        // The bullet step reads the size of free rock slots too.
        {"a free rock of size 5",            with_word(k, rock_offset(2, SIZE), 5)},
        {"a free rock of the largest size",  with_word(k, rock_offset(5, SIZE), INT32_MAX)},
        {"debris timer 17",                  with_word(k, bit_offset(0, TIMER), 17)},
        {"debris x 320",                     with_word(k, bit_offset(1, SLOT_X), 320)},
        {"debris y -1",                      with_word(k, bit_offset(1, SLOT_Y), -1)},
        {"debris xm past the limit",         with_word(k, bit_offset(2, SLOT_XM), BIT_SPEED + 1)},
        {"debris xm below the limit",        with_word(k, bit_offset(3, SLOT_XM), -BIT_SPEED - 1)},
        {"debris ym past the limit",         with_word(k, bit_offset(2, SLOT_YM), BIT_SPEED + 1)},
        {"debris ym below the limit",        with_word(k, bit_offset(3, SLOT_YM), -BIT_SPEED - 1)},
    };
    for (const file_case& c : rows) {
        set_sentinel_world();
        const std::string want = describe_world();
        // The version line is right in these files, so the message has to be the one for damage,
        // even where nothing follows the two lines.
        EXPECT_EQ(load_bytes(c.bytes), DAMAGED_MESSAGE) << c.name;
        EXPECT_EQ(describe_world(), want) << c.name;
    }
}

// Each of these loads and is written back as it was read (trailing bytes aside).
TEST(StateDamage, ValuesTheGameCanHoldAreAccepted)
{
    // The counterpart of the refused files: values exactly on the limits, and odd values in fields
    // that are not checked. Together they pin each tested limit from both sides, so a rule made
    // stricter by one fails here.
    const std::string k = known_world_bytes();
    struct accept_case {
        const char* name;
        std::string bytes;
        // What saving must produce after the load. It differs from bytes only in the row with
        // trailing bytes, which are ignored on reading and so are missing from the new file.
        std::string written;
    };
    auto same = [](const char* name, const std::string& bytes) {
        return accept_case{name, bytes, bytes};
    };
    // The speed rows come in pairs with the signs swapped, so the upper and the lower limit are
    // both tried on both axes. The alive value 7 must return as 7 and not be turned into 1.
    const accept_case rows[] = {
        same("ship xm after minutes of thrust",   with_word(k, ship_offset(SHIP_XM), 150000)),
        same("ship speeds at the limit",
             with_word(with_word(k, ship_offset(SHIP_XM), SHIP_SPEED), ship_offset(SHIP_YM), -SHIP_SPEED)),
        same("ship speeds at the limit, the other way",
             with_word(with_word(k, ship_offset(SHIP_XM), -SHIP_SPEED), ship_offset(SHIP_YM), SHIP_SPEED)),
        same("bullet speeds at the limit",
             with_word(with_word(k, bullet_offset(0, SLOT_XM), -SPEED), bullet_offset(2, SLOT_YM), SPEED)),
        same("bullet speeds at the limit, the other way",
             with_word(with_word(k, bullet_offset(0, SLOT_XM), SPEED), bullet_offset(2, SLOT_YM), -SPEED)),
        same("size-1 rock speeds at its limit",
             with_word(with_word(k, rock_offset(0, ROCK_XM), ROCK_SPEED[1]),
                       rock_offset(0, ROCK_YM), -ROCK_SPEED[1])),
        same("size-1 rock speeds at its limit, the other way",
             with_word(with_word(k, rock_offset(0, ROCK_XM), -ROCK_SPEED[1]),
                       rock_offset(0, ROCK_YM), ROCK_SPEED[1])),
        same("size-2 rock speeds at its limit",
             with_word(with_word(k, rock_offset(1, ROCK_XM), -ROCK_SPEED[2]),
                       rock_offset(1, ROCK_YM), ROCK_SPEED[2])),
        same("size-2 rock speeds at its limit, the other way",
             with_word(with_word(k, rock_offset(1, ROCK_XM), ROCK_SPEED[2]),
                       rock_offset(1, ROCK_YM), -ROCK_SPEED[2])),
        same("size-3 rock speeds at its limit",
             with_word(with_word(k, rock_offset(6, ROCK_XM), ROCK_SPEED[3]),
                       rock_offset(6, ROCK_YM), -ROCK_SPEED[3])),
        same("size-3 rock speeds at its limit, the other way",
             with_word(with_word(k, rock_offset(6, ROCK_XM), -ROCK_SPEED[3]),
                       rock_offset(6, ROCK_YM), ROCK_SPEED[3])),
        same("size-4 rock speeds at its limit",
             with_word(with_word(k, rock_offset(3, ROCK_XM), -ROCK_SPEED[4]),
                       rock_offset(3, ROCK_YM), ROCK_SPEED[4])),
        same("size-4 rock speeds at its limit, the other way",
             with_word(with_word(k, rock_offset(3, ROCK_XM), ROCK_SPEED[4]),
                       rock_offset(3, ROCK_YM), -ROCK_SPEED[4])),
        same("debris speeds at the limit",
             with_word(with_word(k, bit_offset(0, SLOT_XM), BIT_SPEED), bit_offset(0, SLOT_YM), -BIT_SPEED)),
        same("debris speeds at the limit, the other way",
             with_word(with_word(k, bit_offset(0, SLOT_XM), -BIT_SPEED), bit_offset(0, SLOT_YM), BIT_SPEED)),
        same("edges of the field",
             with_word(with_word(with_word(k, ship_offset(SHIP_X), 5119), rock_offset(0, ROCK_Y), 239),
                       bullet_offset(0, SLOT_X), 0)),
        same("a bullet resting far below zero",   with_word(k, bullet_offset(1, TIMER), INT32_MIN)),
        same("a free rock holding anything",
             with_word(with_word(with_word(k, rock_offset(2, SIZE), 0), rock_offset(2, ROCK_ANGLE), -5),
                       rock_offset(2, ROCK_XM), INT32_MAX)),
        same("a free rock with a wild vertex",    with_word(k, rock_offset(5, VERTEX + 3), 9999)),
        same("free debris holding anything",
             with_word(with_word(k, bit_offset(20, SLOT_X), -1), bit_offset(20, SLOT_XM), INT32_MIN)),
        same("a rock whose alive is 7",           with_word(k, rock_offset(0, ALIVE), 7)),
        same("no lives",                          with_byte(k, OFF_LIVES, 0)),
        same("255 lives",                         with_byte(k, OFF_LIVES, 255)),
        same("level 0",                           with_byte(k, OFF_LEVEL, 0)),
        same("level 255",                         with_byte(k, OFF_LEVEL, 255)),
        same("die timer 255",                     with_byte(k, OFF_DIE_TIMER, 255)),
        same("score at the limit",                with_word(k, OFF_SCORE, 2000000000)),
        same("score below zero",                  with_word(k, OFF_SCORE, -5)),
        same("high the smallest int",             with_word(k, OFF_HIGH, INT32_MIN)),
        same("high the largest int",              with_word(k, OFF_HIGH, INT32_MAX)),
        {"bytes after the last field",            with_tail(k, "trailing"), k},
    };
    for (const accept_case& c : rows) {
        EXPECT_EQ(load_bytes(c.bytes), "") << c.name;
        // Saves the world that load_bytes() has just filled. Had the load changed nothing, the
        // sentinel's bytes would be written and the comparison would fail, so this also proves
        // that the values were really restored.
        EXPECT_TRUE(same_bytes(saved_bytes(), c.written)) << c.name;
    }
}

} // namespace
