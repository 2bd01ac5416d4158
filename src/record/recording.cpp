// The recording's file: its bytes written and read, every length and count checked.
#include "record/recording.h"

#include <cstring>
#include <ctime>
#include <initializer_list>
#include <string>
#include <vector>

#include "save/state.h"

namespace {

// Turns a recording into bytes and back, and computes the hashes that the recorder and the player
// compare. encode and decode_recording walk one layout in the same order, header, parts, end, so a
// change to one has to be made in the other and in the size constants. The writer checks no bounds
// and relies on a buffer of recording_file_limit() bytes, while the reader checks each read and
// the decoder stops at the first fault with a reason in words. state_hash feeds its words low byte
// first, so its result does not hang on the machine's byte order.
constexpr char MAGIC[8] = {'S', 'S', 'R', 'E', 'P', 'L', 'A', 'Y'};
constexpr uint16_t FORMAT_VERSION = 1;
// Magic 8, format 2, generator 2, rules 8, version 16 and the count of parts 4.
constexpr size_t HEADER_BYTES = 40;
// A part before its input: frames, start time, the sequence, the world, the message.
constexpr size_t PART_START_BYTES = 4 + 8 + 4 * (RANDOM_RING + 1) + 4 * WORLD_WORDS + 4 + ZOOM_STR_SIZE;
// A change to the ring, the world or the message size stops the build here instead of silently
// shifting the file's layout.
static_assert(PART_START_BYTES == 1988);
constexpr size_t CHECK_BYTES = 8;
constexpr size_t END_BYTES = 4 + 4 + 4 + 4 + 8;

// An input entry is two bytes: the frames since the last entry (the first counts from
// the part's frame 0), then what happened. A longer wait is bridged by entries that
// carry nothing.
constexpr int MAX_WAIT = 255;
// The low four bits hold the key and this bit marks a release, so a key's number has to stay below
// 16.
constexpr uint8_t RELEASE_CODE = 0x10;
constexpr uint8_t QUIT_CODE = 0x20;
constexpr uint8_t NOTHING_CODE = 0xFF;
// The keys a recording holds: the volume keys change no game and are left out.
constexpr int RECORDED_KEYS = KEY_ESCAPE + 1;

// Two bytes an entry. A bridging entry covers 255 frames, so all parts together need at most
// MAX_RECORDED_FRAMES / MAX_WAIT of them; MAX_PARTS is room to spare.
constexpr size_t MOST_INPUT_BYTES = 2 * (MAX_INPUT_ENTRIES + MAX_RECORDED_FRAMES / MAX_WAIT + MAX_PARTS);

using words = int32_t[WORLD_WORDS];
// The memcpy calls between a world and its words need both to be the same size.
static_assert(sizeof(words) == sizeof(world_rec));

// ---- writing ------------------------------------------------------------------

struct writer {
    uint8_t* p;
    void u8(uint8_t v) { *p++ = v; }
    void u32(uint32_t v)
    {
        for (int shift = 0; shift < 32; shift += 8) {
            *p++ = static_cast<uint8_t>(v >> shift);
        }
    }
    void u64(uint64_t v)
    {
        u32(static_cast<uint32_t>(v));
        u32(static_cast<uint32_t>(v >> 32));
    }
    void bytes(const void* data, size_t n)
    {
        std::memcpy(p, data, n);
        p += n;
    }
};

uint8_t input_code(const input_event& e)
{
    // A release of key 3 becomes 0x13, a press of it 0x03. A quit carries no key.
    return e.kind == INPUT_QUIT ? QUIT_CODE
                                : static_cast<uint8_t>((e.kind == INPUT_RELEASE ? RELEASE_CODE : 0) | e.key);
}

void write_part(writer& w, const recording& r, const replay_part& part, bool identity)
{
    w.u32(static_cast<uint32_t>(part.frames));
    w.u64(identity ? 0 : static_cast<uint64_t>(part.started));
    for (const uint32_t word : part.start.rng.ring) {
        w.u32(word);
    }
    w.u32(part.start.rng.next);
    // This local array hides the game's global `world`; what is written is the world the part
    // started from.
    words world;
    std::memcpy(world, &part.start.world, sizeof world);
    for (const int32_t word : world) {
        w.u32(static_cast<uint32_t>(word));
    }
    w.u32(static_cast<uint32_t>(part.start.text_zoom));
    w.bytes(part.start.zoom_str, ZOOM_STR_SIZE);

    // The input's length is known only once its entries are written, so four bytes are held here
    // and filled in afterwards through a second writer.
    uint8_t* const length_at = w.p;
    w.u32(0);
    int32_t last = 0;
    for (int i = part.first_input; i < part.first_input + part.inputs; ++i) {
        const replay_input& in = r.input[i];
        int32_t wait = in.frame - last;
        // A wait of exactly 255 still fits the entry itself. A wait of 600 gives two bridging
        // entries of 255 and then the input with 90. The entries have to be in frame order, or the
        // wait would be negative.
        for (; wait > MAX_WAIT; wait -= MAX_WAIT) {
            w.u8(MAX_WAIT);
            w.u8(NOTHING_CODE);
        }
        w.u8(static_cast<uint8_t>(wait));
        w.u8(input_code(in.event));
        last = in.frame;
    }
    writer length{length_at};
    // The four bytes of the length itself are not counted.
    length.u32(static_cast<uint32_t>(w.p - length_at - 4));

    w.u32(static_cast<uint32_t>(part.checks));
    for (int i = part.first_check; i < part.first_check + part.checks; ++i) {
        w.u32(r.check[i].hash);
        w.u32(static_cast<uint32_t>(r.check[i].score));
    }
    w.u64(part.end_hash);
    w.u64(part.end_world);
}

// ---- reading ------------------------------------------------------------------

// Reads from a span of bytes that it never leaves; a read past the end fails and
// every later one with it.
struct reader {
    const uint8_t* p;
    const uint8_t* end;
    bool ok = true;

    size_t left() const { return static_cast<size_t>(end - p); }
    bool take(size_t n)
    {
        // Comparing with what is left, rather than moving the pointer first, keeps a huge n from
        // forming an address outside the span.
        if (!ok || left() < n) {
            ok = false;
            return false;
        }
        return true;
    }
    uint8_t u8()
    {
        return take(1) ? *p++ : 0;
    }
    uint32_t u32()
    {
        if (!take(4)) {
            return 0;
        }
        uint32_t v = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            v |= static_cast<uint32_t>(*p++) << shift;
        }
        return v;
    }
    uint64_t u64()
    {
        // The low half is read in a statement of its own, which fixes that it is taken from the
        // bytes first.
        const uint64_t lo = u32();
        return lo | static_cast<uint64_t>(u32()) << 32;
    }
    void bytes(void* out, size_t n)
    {
        // When the bytes run short, out is left as it was, so callers look at ok or check the
        // length beforehand.
        if (take(n)) {
            std::memcpy(out, p, n);
            p += n;
        }
    }
};

// The reason for a refusal, kept here so that it outlives the call.
std::string why;

const char* refuse(const std::string& reason)
{
    // The next refusal overwrites this text, so a caller that wants to keep an earlier reason has
    // to copy it.
    why = reason;
    return why.c_str();
}

std::string part_name(int i)
{
    return "part " + std::to_string(i + 1);
}

// The message is one the game makes: capitals, digits and spaces, ended within its room.
bool message_ok(const char* s)
{
    // The search stops at the field's size, so a message without an end is found out without
    // reading beyond it. An empty message passes.
    const void* nul = std::memchr(s, '\0', ZOOM_STR_SIZE);
    if (nul == nullptr) {
        return false;
    }
    for (const char* c = s; c != nul; ++c) {
        if (!(*c == ' ' || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9'))) {
            return false;
        }
    }
    return true;
}

bool version_ok(const char* s)
{
    const void* nul = std::memchr(s, '\0', VERSION_CHARS);
    if (nul == nullptr) {
        return false;
    }
    for (const char* c = s; c != nul; ++c) {
        // Printable ASCII without the space; an empty version passes, and bytes after the NUL are
        // not looked at.
        if (*c < '!' || *c > '~') {
            return false;
        }
    }
    return true;
}

const char* read_inputs(reader& in, recording& r, replay_part& part, int index)
{
    const uint32_t length = in.u32();
    if (!in.ok) {
        return refuse("cut short before " + part_name(index) + "'s input");
    }
    if (length > in.left()) {
        return refuse("the length " + std::to_string(length) + " of " + part_name(index) +
                      "'s input is more than the file holds");
    }
    if (length % 2 != 0) {
        return refuse("the length " + std::to_string(length) + " of " + part_name(index) +
                      "'s input is odd, where each entry takes two bytes");
    }
    part.first_input = r.inputs;
    part.inputs = 0;
    int32_t frame = 0;
    int32_t in_frame = 0;
    // The length is even and within the bytes left, both checked above, so the two reads of a
    // round cannot run short.
    for (uint32_t k = 0; k < length; k += 2) {
        const uint8_t wait = in.u8();
        const uint8_t code = in.u8();
        frame += wait;
        // Counts the entries that fall on one frame: waits of 5, 0, 0 give 1, 2, 3, and the next
        // wait above 0 starts again at 1.
        in_frame = wait == 0 ? in_frame + 1 : 1;
        // Tested at each entry, which also keeps the sum of waits far from overflowing.
        if (frame > part.frames) {
            return refuse(part_name(index) + " has input after its last frame");
        }
        if (code == NOTHING_CODE) {
            continue;
        }
        input_event e{};
        const int key = code & 0x0F;
        // A quit has to match exactly: 0x21 is neither 0x20 nor has an upper half of at most 0x10,
        // so it is refused.
        if (code == QUIT_CODE) {
            e.kind = INPUT_QUIT;
        } else if ((code & ~0x0F) <= RELEASE_CODE && key < RECORDED_KEYS) {
            e = key_input(code & RELEASE_CODE ? INPUT_RELEASE : INPUT_PRESS, static_cast<game_key>(key));
        } else {
            return refuse(part_name(index) + " has an input of unknown code " + std::to_string(code));
        }
        // Replay looks for frames from 1 up in order; an entry for frame 0 would match none and
        // hold back those behind it.
        if (frame == 0) {
            return refuse(part_name(index) + " has input before its first frame");
        }
        // replay_input copies a frame's events without counting them, so the limit has to be kept
        // here.
        if (in_frame > MAX_FRAME_EVENTS) {
            return refuse(part_name(index) + " has more inputs in one frame than a frame takes");
        }
        if (r.inputs == MAX_INPUT_ENTRIES) {
            return refuse("more inputs than a recording holds");
        }
        r.input[r.inputs++] = {frame, e};
        ++part.inputs;
    }
    return nullptr;
}

const char* read_part(reader& in, recording& r, int index, int32_t& frames_so_far)
{
    replay_part& part = r.part[index];
    // One test covers the part's fixed start, so the reads down to the message need none of their
    // own.
    if (in.left() < PART_START_BYTES) {
        return refuse("cut short in " + part_name(index) + "'s start");
    }
    const uint32_t frames = in.u32();
    // frames_so_far never passes the maximum, so the difference is not negative. The comparison is
    // unsigned, so a count with its top bit set is refused as too large.
    if (frames == 0 || frames > static_cast<uint32_t>(MAX_RECORDED_FRAMES - frames_so_far)) {
        return refuse(part_name(index) + " has " + std::to_string(frames) +
                      " frames, not 1 to the most a recording holds");
    }
    part.frames = static_cast<int32_t>(frames);
    frames_so_far += part.frames;
    part.started = static_cast<int64_t>(in.u64());
    for (uint32_t& word : part.start.rng.ring) {
        word = in.u32();
    }
    part.start.rng.next = in.u32();
    if (part.start.rng.next >= RANDOM_RING) {
        return refuse(part_name(index) + "'s random sequence is no state of its generator");
    }
    words world;
    for (int32_t& word : world) {
        word = static_cast<int32_t>(in.u32());
    }
    // The words are taken as they come; whether they make a world the game can hold is asked by
    // plausible() when the part is about to be played.
    std::memcpy(&part.start.world, world, sizeof world);
    part.start.text_zoom = static_cast<int32_t>(in.u32());
    in.bytes(part.start.zoom_str, ZOOM_STR_SIZE);
    if (part.start.text_zoom < 0 || part.start.text_zoom > ZOOM_START || !message_ok(part.start.zoom_str)) {
        return refuse(part_name(index) + "'s message is none the game shows");
    }

    if (const char* bad = read_inputs(in, r, part, index)) {
        return bad;
    }

    const uint32_t checks = in.u32();
    if (!in.ok) {
        return refuse("cut short before " + part_name(index) + "'s checks");
    }
    // The count follows from the frames: 149 frames have 2 checks. Replay steps through the checks
    // by this rule without looking at the count, and it also keeps the sum over the parts within
    // MAX_CHECKS.
    if (checks != static_cast<uint32_t>(part.frames / CHECK_EVERY)) {
        return refuse(part_name(index) + " has " + std::to_string(checks) + " checks for " +
                      std::to_string(part.frames) + " frames");
    }
    // Dividing the bytes left avoids a product that could overflow.
    if (checks > in.left() / CHECK_BYTES) {
        return refuse("cut short in " + part_name(index) + "'s checks");
    }
    part.first_check = r.checks;
    part.checks = static_cast<int32_t>(checks);
    for (uint32_t k = 0; k < checks; ++k) {
        replay_check& c = r.check[r.checks++];
        c.hash = in.u32();
        c.score = static_cast<int32_t>(in.u32());
    }
    part.end_hash = in.u64();
    part.end_world = in.u64();
    // A failed read leaves ok false for good, so one test after both hashes is enough.
    if (!in.ok) {
        return refuse("cut short at " + part_name(index) + "'s end");
    }
    return nullptr;
}

// FNV-1a over little-endian words.
struct state_hasher {
    uint64_t h = 14695981039346656037ull;
    void byte(uint8_t b)
    {
        h ^= b;
        h *= 1099511628211ull;
    }
    void word(uint32_t v)
    {
        for (int shift = 0; shift < 32; shift += 8) {
            byte(static_cast<uint8_t>(v >> shift));
        }
    }
};

} // namespace

size_t recording_file_limit()
{
    // Besides its start, a part has the input's length, the count of checks and two hashes of
    // eight bytes; the input and the checks are bounded for the recording as a whole.
    return HEADER_BYTES + MAX_PARTS * (PART_START_BYTES + 4 + 4 + 8 + 8) + MOST_INPUT_BYTES +
           CHECK_BYTES * MAX_CHECKS + END_BYTES;
}

namespace {

// The whole file, or (for its identity) the file without its times and version.
size_t encode(const recording& r, uint8_t* out, bool identity)
{
    writer w{out};
    w.bytes(MAGIC, sizeof MAGIC);
    w.u8(FORMAT_VERSION & 0xFF);
    w.u8(FORMAT_VERSION >> 8);
    w.u8(r.generator & 0xFF);
    w.u8((r.generator >> 8) & 0xFF);
    w.u64(r.rules);
    const char no_version[VERSION_CHARS] = {};
    // With the version blank here and the start times zero in write_part, copies that differ in
    // just these give the same bytes.
    w.bytes(identity ? no_version : r.version, VERSION_CHARS);
    w.u32(static_cast<uint32_t>(r.parts));
    for (int i = 0; i < r.parts; ++i) {
        write_part(w, r, r.part[i], identity);
    }
    w.u32(static_cast<uint32_t>(r.frames));
    w.u32(static_cast<uint32_t>(r.score));
    w.u32(static_cast<uint32_t>(r.level));
    w.u32(static_cast<uint32_t>(r.over));
    w.u64(r.end_hash);
    return static_cast<size_t>(w.p - out);
}

} // namespace

size_t encode_recording(const recording& r, uint8_t* out)
{
    return encode(r, out, false);
}

uint64_t recording_identity(const recording& r)
{
    // Allocated at the first call and used again by later ones, so calls must not overlap.
    static std::vector<uint8_t> bytes(recording_file_limit());
    const size_t n = encode(r, bytes.data(), true);
    state_hasher s;
    for (size_t i = 0; i < n; ++i) {
        s.byte(bytes[i]);
    }
    return s.h;
}

const char* decode_recording(const uint8_t* data, size_t n, recording& r)
{
    // r is filled while the bytes are read, so after a refusal it holds only a piece of a
    // recording and is not to be played.
    reader in{data, data + n};
    char magic[sizeof MAGIC];
    in.bytes(magic, sizeof magic);
    // ok is tested first, because a failed read leaves magic unset.
    if (!in.ok || std::memcmp(magic, MAGIC, sizeof MAGIC) != 0) {
        return refuse("it does not begin as a recording does");
    }
    if (n < HEADER_BYTES) {
        return refuse("cut short in its header");
    }
    const uint32_t format = in.u8() | static_cast<uint32_t>(in.u8()) << 8;
    if (format != FORMAT_VERSION) {
        return refuse("format version " + std::to_string(format) + ", where this program reads " +
                      std::to_string(FORMAT_VERSION));
    }
    r.generator = in.u8() | static_cast<uint32_t>(in.u8()) << 8;
    r.rules = in.u64();
    in.bytes(r.version, VERSION_CHARS);
    if (!version_ok(r.version)) {
        return refuse("its game version is no version");
    }
    const uint32_t parts = in.u32();
    if (parts == 0 || parts > MAX_PARTS) {
        return refuse(std::to_string(parts) + " parts, not 1 to " + std::to_string(MAX_PARTS));
    }
    r.parts = static_cast<int32_t>(parts);
    r.inputs = 0;
    r.checks = 0;
    int32_t frames = 0;
    for (int i = 0; i < r.parts; ++i) {
        if (const char* bad = read_part(in, r, i, frames)) {
            return bad;
        }
    }
    if (in.left() < END_BYTES) {
        return refuse("cut short in its end");
    }
    const uint32_t end_frames = in.u32();
    r.frames = static_cast<int32_t>(end_frames);
    // Score, level and end hash are taken as claimed; end_part compares them with the game once
    // the last part has been played.
    r.score = static_cast<int32_t>(in.u32());
    r.level = static_cast<int32_t>(in.u32());
    const uint32_t over = in.u32();
    r.end_hash = in.u64();
    if (over > 1) {
        return refuse("its end says neither over nor waiting");
    }
    r.over = static_cast<int32_t>(over);
    if (end_frames != static_cast<uint32_t>(frames)) {
        return refuse("its end counts " + std::to_string(end_frames) + " frames where its parts hold " +
                      std::to_string(frames));
    }
    if (in.left() != 0) {
        return refuse(std::to_string(in.left()) + " bytes after its end");
    }
    return nullptr;
}

uint64_t state_hash(const game_screen& loop)
{
    state_hasher s;
    // A copy, so that clearing the high score leaves the running game's own untouched.
    world_rec w = world;
    w.high = 0;
    words ws;
    std::memcpy(ws, &w, sizeof ws);
    for (const int32_t word : ws) {
        s.word(static_cast<uint32_t>(word));
    }
    s.word(static_cast<uint32_t>(text_zoom));
    // Four characters make a word, which needs a message size divisible by 4; the asserted 1988
    // bytes can only come out with such a size.
    for (int i = 0; i < ZOOM_STR_SIZE; i += 4) {
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            // Going through uint8_t keeps a negative char from spreading its sign over the higher
            // bytes.
            v |= static_cast<uint32_t>(static_cast<uint8_t>(zoom_str[i + k])) << (8 * k);
        }
        s.word(v);
    }
    // The choice and order of these fields are part of the hash: changing either makes the hashes
    // in existing recordings fail.
    for (const int v : {loop.quit, loop.done, loop.frame_count, loop.left_held, loop.right_held,
                        loop.up_held, loop.return_held, loop.live_asteroids}) {
        s.word(static_cast<uint32_t>(v));
    }
    for (const uint32_t word : rng.ring) {
        s.word(word);
    }
    s.word(rng.next);
    return s.h;
}

uint32_t check_hash(uint64_t state)
{
    // Folds the upper half onto the lower, so both count in the shorter check: 0x0000000100000003
    // gives 3 ^ 1 = 2.
    return static_cast<uint32_t>(state ^ (state >> 32));
}

uint64_t saved_world_hash(const world_rec& w)
{
    world_rec kept = w;
    kept.high = 0;
    uint8_t bytes[SAVED_WORLD_BYTES];
    // Hashing the encoded bytes, not the struct, makes two worlds equal when the state file would
    // hold the same for both.
    encode_world(kept, bytes);
    state_hasher s;
    for (const uint8_t b : bytes) {
        s.byte(b);
    }
    return s.h;
}

bool continues(const world_rec& end, const world_rec& start)
{
    if (saved_world_hash(end) != saved_world_hash(start)) {
        return false;
    }
    // The fields the state file keeps in one byte each.
    const int32_t* e = &end.game_pending;
    // Both pointers walk the fields from game_pending on as an array, so these have to stay
    // adjacent int32_t members in world_rec.
    const int32_t* s = &start.game_pending;
    bool same = true;
    bool in_file = true;
    for (int i = 0; i < SAVED_FLAG_FIELDS; ++i) {
        same = same && e[i] == s[i];
        in_file = in_file && s[i] >= 0 && s[i] <= 255;
    }
    // With equal hashes, a field of 300 on both sides passes as the same, and a start whose fields
    // all lie in 0 to 255 passes as read from a file; a start of 300 after another value fails.
    return same || in_file;
}

bool starts_new_game(const replay_part& p)
{
    return p.start.world.game_pending == 0;
}

utc_moment utc_of(int64_t unix_ms)
{
    // Division rounds toward zero, so a negative remainder borrows a second: -1 ms becomes second
    // -1 and millisecond 999, the last moment of 1969, while -1000 has no remainder and borrows
    // none.
    const bool before_second = unix_ms % 1000 < 0;
    const time_t seconds = static_cast<time_t>(unix_ms / 1000 - (before_second ? 1 : 0));
    const int millisecond = static_cast<int>(unix_ms % 1000 + (before_second ? 1000 : 0));
    tm t{};
    gmtime_r(&seconds, &t);
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, millisecond};
}
