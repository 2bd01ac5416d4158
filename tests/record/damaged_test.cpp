// Tests of damaged recordings: every damage the reader or the player can meet, each
// refused in one line that says what is wrong, never a crash or a misplayed game.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "case_name.h"
#include "game/world.h"
#include "record/recorder.h"
#include "record/recording.h"
#include "recorded_game.h"

namespace {

// Two sittings of one game: 120 frames (two checks), left; 80 more (one check), left.
constexpr int32_t FIRST_FRAMES = 120;
// The two lengths add up to 200, and the verdicts expected below spell out numbers that follow
// from them: frame 121 is the first of the second part, frame 200 the last of all, and frame 81
// the first after the join when the 80-frame part is put in front. Changing either length means
// changing those texts.
constexpr int32_t SECOND_FRAMES = 80;

// new_game runs once, so the second sitting goes on from the world the first one stopped in, and
// the recording gets two parts that join at frame 121. Each sitting is closed by game_exit before
// the next begins or the recording is encoded.
bytes two_sittings()
{
    new_game(7);
    game_screen loop;
    play_sitting(leave_at(steady_player(1, FIRST_FRAMES), FIRST_FRAMES), FIRST_FRAMES, loop);
    game_exit(loop);
    play_sitting(leave_at(steady_player(1, SECOND_FRAMES), SECOND_FRAMES), SECOND_FRAMES, loop);
    game_exit(loop);
    return encode(replay);
}

// A world's words into a part's start.
void put_world(bytes& part, const world_rec& w)
{
    // put_world copies sizeof words out of the struct, and world_of copies sizeof w out of such an
    // array. Both stay in bounds only while world_rec is exactly WORLD_WORDS words of four bytes.
    int32_t words[WORLD_WORDS];
    std::memcpy(words, &w, sizeof words);
    for (int i = 0; i < WORLD_WORDS; ++i) {
        // AT_WORLD counts from the start of the part, not of the file: word 3 goes to AT_WORLD +
        // 12. Writing through put_u32 gives the words the file's byte order whatever the machine's
        // is, and the cast keeps the bits of a negative value.
        put_u32(part, AT_WORLD + 4 * static_cast<size_t>(i), static_cast<uint32_t>(words[i]));
    }
}

// The inverse of put_world: a world read here and put back unchanged leaves the part as it was, so
// an edit between the two damages just the fields it touches.
world_rec world_of(const bytes& part)
{
    int32_t words[WORLD_WORDS];
    for (int i = 0; i < WORLD_WORDS; ++i) {
        words[i] = static_cast<int32_t>(get_u32(part, AT_WORLD + 4 * static_cast<size_t>(i)));
    }
    world_rec w;
    std::memcpy(&w, words, sizeof w);
    return w;
}

using change = std::function<void(bytes& file, const file_layout& l)>;

// Low byte first: 2 becomes the bytes 02 00. Access through at() makes an offset beyond the file
// throw instead of writing outside the vector.
void put_u16(bytes& file, size_t at, uint16_t v)
{
    file.at(at) = static_cast<uint8_t>(v);
    file.at(at + 1) = static_cast<uint8_t>(v >> 8);
}

// A change of one part's start world.
change part_world(int part, std::function<void(world_rec&)> edit)
{
    // The change runs long after part_world has returned, when a test applies it, so the part's
    // index and the edit are captured by value. Both parts are taken out and the file is put
    // together again, which holds for files of exactly two parts; the index is 0 or 1.
    return [=](bytes& file, const file_layout&) {
        std::vector<bytes> parts = {part_bytes(file, 0), part_bytes(file, 1)};
        world_rec w = world_of(parts[part]);
        edit(w);
        put_world(parts[part], w);
        file = with_parts(file, parts);
    };
}

// The input entries of the first part, changed.
change first_input(std::function<void(bytes& input)> edit)
{
    // The entries lie between the input's length field and the check count. An edit may make them
    // longer, as an inserted wait does by two bytes, so the part is rebuilt around them instead of
    // patched in place. The reader then gets past the length and judges the entries themselves. An
    // entry is two bytes, the frames since the entry before it and a code: a first byte of 0 in
    // the first entry puts it at frame 0, before the part begins.
    return [=](bytes& file, const file_layout& l) {
        const part_layout& p = l.parts[0];
        bytes input(file.begin() + static_cast<ptrdiff_t>(p.input), file.begin() + static_cast<ptrdiff_t>(p.checks_count));
        edit(input);
        file = with_parts(file, {part_with_input(part_bytes(file, 0), input), part_bytes(file, 1)});
    };
}

// One way to spoil a good file, with the complete verdict it must get. The layout handed to apply
// is that of the file before the change, so an edit that moves bytes must not use its offsets
// afterwards.
struct damage {
    const char* name;
    change apply;
    const char* said;
};

// The largest 32-bit count: adding 1 to it in 32 bits gives 0, so a bounds check that adds or
// multiplies before comparing could let it through. It is odd, yet as an input length it must be
// refused as too long, so size is judged before parity; MOST - 1 tries the same with an even
// length.
constexpr uint32_t MOST = 0xFFFFFFFF;

// A verdict of "not a replay" comes from reading the file, "out of sync" from playing it and
// finding another game than the one recorded. Frames are counted across the parts. Each entry
// leaves everything that is checked earlier intact, or another message would come first. With
// three parts announced, for example, the two real ones pass and the file's end is taken for the
// start of a third, for which it is too short. A quit in frame 1 is a valid input, so it shows
// only in play, at frame 2.
const damage DAMAGES[] = {
    // The header.
    {"a wrong magic",                    [](bytes& f, const file_layout&) { f[0] = 'X'; },
     "not a replay: it does not begin as a recording does"},
    {"another format version",           [](bytes& f, const file_layout&) { put_u16(f, AT_FORMAT, 2); },
     "not a replay: format version 2, where this program reads 1"},
    {"the last format version",          [](bytes& f, const file_layout&) { put_u16(f, AT_FORMAT, 0xFFFF); },
     "not a replay: format version 65535, where this program reads 1"},
    {"another generator",                [](bytes& f, const file_layout&) { put_u16(f, AT_GENERATOR, 2); },
     "not a replay: it was made with another random generator"},
    {"another rules' hash",              [](bytes& f, const file_layout&) { f[AT_RULES + 5] ^= 0x40; },
     "not a replay: it was made under other rules"},
    {"a version that is no text",        [](bytes& f, const file_layout&) { f[AT_VERSION] = 0x07; },
     "not a replay: its game version is no version"},
    {"a version with no end",            [](bytes& f, const file_layout&) { std::memset(&f[AT_VERSION], 'A', 16); },
     "not a replay: its game version is no version"},
    {"2^32 - 1 parts",                   [](bytes& f, const file_layout&) { put_u32(f, AT_PARTS, MOST); },
     "not a replay: 4294967295 parts, not 1 to 100"},
    {"no parts",                         [](bytes& f, const file_layout&) { put_u32(f, AT_PARTS, 0); },
     "not a replay: 0 parts, not 1 to 100"},
    {"101 parts",                        [](bytes& f, const file_layout&) { put_u32(f, AT_PARTS, 101); },
     "not a replay: 101 parts, not 1 to 100"},
    {"three parts where two are",        [](bytes& f, const file_layout&) { put_u32(f, AT_PARTS, 3); },
     "not a replay: cut short in part 3's start"},
    // A part's start.
    {"2^32 - 1 frames in the first part", [](bytes& f, const file_layout& l) { put_u32(f, l.parts[0].start, MOST); },
     "not a replay: part 1 has 4294967295 frames, not 1 to the most a recording holds"},
    {"2^32 - 1 frames in the second part", [](bytes& f, const file_layout& l) { put_u32(f, l.parts[1].start, MOST); },
     "not a replay: part 2 has 4294967295 frames, not 1 to the most a recording holds"},
    {"a part of no frames",              [](bytes& f, const file_layout& l) { put_u32(f, l.parts[0].start, 0); },
     "not a replay: part 1 has 0 frames, not 1 to the most a recording holds"},
    {"more frames than a recording holds over both parts",
     [](bytes& f, const file_layout& l) { put_u32(f, l.parts[1].start, MAX_RECORDED_FRAMES - FIRST_FRAMES + 1); },
     "not a replay: part 2 has 1439881 frames, not 1 to the most a recording holds"},
    {"a random state outside its ring",  [](bytes& f, const file_layout& l) { put_u32(f, l.parts[0].start + AT_RNG_NEXT, 34); },
     "not a replay: part 1's random sequence is no state of its generator"},
    {"a message zoomed beyond its start", [](bytes& f, const file_layout& l) { put_u32(f, l.parts[0].start + AT_TEXT_ZOOM, 41); },
     "not a replay: part 1's message is none the game shows"},
    {"a message in small letters",       [](bytes& f, const file_layout& l) { f[l.parts[1].start + AT_TEXT_ZOOM + 4] = 'a'; },
     "not a replay: part 2's message is none the game shows"},
    {"a message with no end",            [](bytes& f, const file_layout& l) { std::memset(&f[l.parts[0].start + AT_TEXT_ZOOM + 4], 'A', 24); },
     "not a replay: part 1's message is none the game shows"},
    {"a first world the game cannot hold", part_world(0, [](world_rec& w) { w.ship.angle = 360; }),
     "not a replay: its first part starts from no world the game can hold"},
    // A part's input.
    {"an input 2^32 - 1 long",           [](bytes& f, const file_layout& l) { put_u32(f, l.parts[0].input_length, MOST); },
     "not a replay: the length 4294967295 of part 1's input is more than the file holds"},
    {"an input 2^32 - 2 long",           [](bytes& f, const file_layout& l) { put_u32(f, l.parts[1].input_length, MOST - 1); },
     "not a replay: the length 4294967294 of part 2's input is more than the file holds"},
    {"an input of odd length",           [](bytes& f, const file_layout& l) { put_u32(f, l.parts[0].input_length, 3); },
     "not a replay: the length 3 of part 1's input is odd, where each entry takes two bytes"},
    {"an unrecorded key",                first_input([](bytes& in) { in[1] = 0x06; }),
     "not a replay: part 1 has an input of unknown code 6"},
    {"an unknown kind of input",         first_input([](bytes& in) { in[1] = 0x21; }),
     "not a replay: part 1 has an input of unknown code 33"},
    {"a released volume key",            first_input([](bytes& in) { in[1] = 0x17; }),
     "not a replay: part 1 has an input of unknown code 23"},
    {"input before the first frame",     first_input([](bytes& in) { in[0] = 0; }),
     "not a replay: part 1 has input before its first frame"},
    {"input after the part's last frame", first_input([](bytes& in) { in[in.size() - 2] += 1; }),
     "not a replay: part 1 has input after its last frame"},
    {"a wait past the part's last frame", first_input([](bytes& in) { in.insert(in.begin(), {255, 0xFF}); }),
     "not a replay: part 1 has input after its last frame"},
    {"more inputs in a frame than a frame takes",
     first_input([](bytes& in) {
         // The new entries go in behind the first one with a distance of 0, so they all fall in
         // its frame. Together with it they make MAX_FRAME_EVENTS + 1 inputs, one more than
         // allowed. The code must be a known one, or the entry would be refused for that instead.
         for (int i = 0; i < MAX_FRAME_EVENTS; ++i) {
             in.insert(in.begin() + 2, {0, 0x13});
         }
     }),
     "not a replay: part 1 has more inputs in one frame than a frame takes"},
    {"a quit in the first frame",        first_input([](bytes& in) { in[1] = 0x20; }),
     "out of sync at frame 2"},
    // A part's checks and end.
    {"2^32 - 1 checks in the first part", [](bytes& f, const file_layout& l) { put_u32(f, l.parts[0].checks_count, MOST); },
     "not a replay: part 1 has 4294967295 checks for 120 frames"},
    {"2^32 - 1 checks in the second part", [](bytes& f, const file_layout& l) { put_u32(f, l.parts[1].checks_count, MOST); },
     "not a replay: part 2 has 4294967295 checks for 80 frames"},
    {"more checks than frames",          [](bytes& f, const file_layout& l) { put_u32(f, l.parts[0].checks_count, 3); },
     "not a replay: part 1 has 3 checks for 120 frames"},
    {"fewer checks than frames",         [](bytes& f, const file_layout& l) { put_u32(f, l.parts[1].checks_count, 0); },
     "not a replay: part 2 has 0 checks for 80 frames"},
    {"a check's hash",                   [](bytes& f, const file_layout& l) { f[l.parts[0].checks + 8] ^= 1; },
     "out of sync at frame 100"},
    {"a part's end",                     [](bytes& f, const file_layout& l) { f[l.parts[0].end] ^= 1; },
     "out of sync at frame 120"},
    {"a part's end in the state file",   [](bytes& f, const file_layout& l) { f[l.parts[1].end + 8] ^= 1; },
     "out of sync at frame 200"},
    // The parts together.
    {"a part that does not start where the last ended", part_world(1, [](world_rec& w) { w.ship.x ^= 16; }),
     "out of sync at frame 121"},
    {"a part that starts with a higher score", part_world(1, [](world_rec& w) { w.score += 100; }),
     "out of sync at frame 121"},
    {"the parts in the other order",
     [](bytes& f, const file_layout&) { f = with_parts(f, {part_bytes(f, 1), part_bytes(f, 0)}); },
     "out of sync at frame 81"},
    // The end.
    {"2^32 - 1 frames at the end",       [](bytes& f, const file_layout& l) { put_u32(f, l.end, MOST); },
     "not a replay: its end counts 4294967295 frames where its parts hold 200"},
    {"an end a frame short",             [](bytes& f, const file_layout& l) { put_u32(f, l.end, 199); },
     "not a replay: its end counts 199 frames where its parts hold 200"},
    {"2^32 - 1 as the end's score",      [](bytes& f, const file_layout& l) { put_u32(f, l.end + 4, MOST); },
     "out of sync at frame 200"},
    {"2^32 - 1 as the end's level",      [](bytes& f, const file_layout& l) { put_u32(f, l.end + 8, MOST); },
     "out of sync at frame 200"},
    {"2^32 - 1 as the end's state",      [](bytes& f, const file_layout& l) { put_u32(f, l.end + 12, MOST); },
     "not a replay: its end says neither over nor waiting"},
    {"an end that says over",            [](bytes& f, const file_layout& l) { put_u32(f, l.end + 12, 1); },
     "out of sync at frame 200"},
    {"the end's hash",                   [](bytes& f, const file_layout& l) { f[l.end + 16] ^= 0x80; },
     "out of sync at frame 200"},
    {"bytes after the end",              [](bytes& f, const file_layout&) { f.insert(f.end(), {1, 2, 3}); },
     "not a replay: 3 bytes after its end"},
};

// GoogleTest finds this by argument lookup when it prints a parameter; without it a failing case
// would be shown as raw bytes.
void PrintTo(const damage& d, std::ostream* os)
{
    *os << d.name;
}

// Joins the recording fixture with a parameter, so that each entry of DAMAGES runs as a test of
// its own and one failure does not hide the others.
class DamagedFile : public RecordTest, public testing::WithParamInterface<damage> {};
INSTANTIATE_TEST_SUITE_P(Damages, DamagedFile, testing::ValuesIn(DAMAGES), case_name());

TEST_P(DamagedFile, IsRefusedInOneLine)
{
    bytes file = two_sittings();
    // Built while world still holds the state the second sitting ended in, before verdict plays
    // anything.
    const std::string whole =
        "score " + std::to_string(world.score) + ", level " + std::to_string(world.level) + ", 200 frames: verified";
    // The untouched file must verify first; otherwise a refusal below could have another cause
    // than the damage.
    ASSERT_EQ(verdict(file), whole);
    GetParam().apply(file, layout_of(file));
    EXPECT_EQ(verdict(file), GetParam().said);
}

// A game over, and then a part that goes on from the world it ended in.
TEST_F(RecordTest, APartAfterTheGamesEndIsOutOfSyncWhereItBegins)
{
    new_game(7);
    game_screen loop;
    // No leave_at here: the player goes on until the game is over, and 30000 frames are only a
    // limit. The result is the number of frames really played.
    const int32_t frames = play_sitting(steady_player(1, 30000), 30000, loop);
    ASSERT_EQ(world.game_pending, 0) << "the game must end by itself";
    const bytes over = encode(replay);
    // A copy of the only part, with its start world replaced by the one the game ended in. The
    // worlds on both sides of the join therefore agree, unlike in the damage where the second
    // part's ship is moved.
    bytes after = part_bytes(over, 0);
    put_world(after, world);
    // The first part plays through whole, so the fault lies in the frame after it: a game over
    // after 5000 frames gives 5001.
    EXPECT_EQ(verdict(with_parts(over, {part_bytes(over, 0), after})), "out of sync at frame " + std::to_string(frames + 1));
}

// ---- a file cut short ----------------------------------------------------------

// Where a cut falls, from this byte to the next region's first, and what is said of it.
struct cut_region {
    // Used only in failure messages.
    std::string name;
    size_t from;
    // The verdict without its "not a replay: " prefix, which the test adds.
    std::string said;
};

// The regions must follow the order of the file and leave no gap, because each one ends where the
// next begins and stores no end of its own.
std::vector<cut_region> regions_of(const bytes& file)
{
    const file_layout l = layout_of(file);
    // The magic takes bytes 0 to 7. A file of 8 bytes has it whole, so it is the header that is
    // cut.
    std::vector<cut_region> regions = {
        {"the magic",  0, "it does not begin as a recording does"},
        {"the header", 8, "cut short in its header"},
    };
    for (size_t i = 0; i < l.parts.size(); ++i) {
        const part_layout& p = l.parts[i];
        const std::string part = "part " + std::to_string(i + 1);
        // The input runs up to the check count, so the distance between the two offsets is the
        // length the file states for it.
        const std::string length = std::to_string(p.checks_count - p.input);
        regions.push_back({part + "'s start",        p.start,        "cut short in " + part + "'s start"});
        regions.push_back({part + "'s input length", p.input_length, "cut short before " + part + "'s input"});
        // From here on the length field is complete and can be read, but fewer bytes follow than
        // it promises. The message is therefore the one for a false length and not one about a
        // cut.
        regions.push_back({part + "'s input",        p.input,        "the length " + length + " of " + part + "'s input is more than the file holds"});
        regions.push_back({part + "'s check count",  p.checks_count, "cut short before " + part + "'s checks"});
        regions.push_back({part + "'s checks",       p.checks,       "cut short in " + part + "'s checks"});
        regions.push_back({part + "'s end",          p.end,          "cut short at " + part + "'s end"});
    }
    regions.push_back({"the end", l.end, "cut short in its end"});
    return regions;
}

// Every cut, at every byte of the file, is refused with what it cut.
TEST_F(RecordTest, AFileCutAtAnyByteIsRefusedWithThePlaceItWasCut)
{
    const bytes file = two_sittings();
    const std::vector<cut_region> regions = regions_of(file);
    // Two regions before the parts, six in each of the two parts, and the end: 2 + 12 + 1.
    ASSERT_EQ(regions.size(), 15u);
    for (size_t k = 0; k < regions.size(); ++k) {
        // The bound is exclusive. For the last region it is the file's size, so the longest cut
        // lacks one byte and the whole file is never tried.
        const size_t to = k + 1 < regions.size() ? regions[k + 1].from : file.size();
        // A region without bytes would pass with no cut tried in it.
        ASSERT_LT(regions[k].from, to) << regions[k].name << " holds a byte";
        for (size_t n = regions[k].from; n < to; ++n) {
            // Keeps the first n bytes, so byte n is the first one lost and its region names the
            // fault; n = 0 gives an empty file.
            const bytes cut(file.begin(), file.begin() + static_cast<ptrdiff_t>(n));
            ASSERT_EQ(verdict(cut), "not a replay: " + regions[k].said) << "cut at " << n << ", in " << regions[k].name;
        }
    }
    // The last region must be exactly the end record, which ties the computed offsets to the real
    // size of the file.
    ASSERT_EQ(file.size() - regions.back().from, END_BYTES);
}

} // namespace
