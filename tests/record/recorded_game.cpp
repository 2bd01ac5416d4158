// Helpers of the recording tests.
#include "recorded_game.h"

#include <algorithm>

#include "game/random.h"
#include "game/world.h"
#include "gfx/screen.h"
#include "record/play.h"
#include "record/recorder.h"
#include "sound/sound.h"

// Scripts feed a game through the recorder, and the bytes that come out are decoded, measured and
// rebuilt. A script is a list of key events in rising frame order, which play_sitting walks once
// while it drives the recorder and the game; encode then turns the recording into a file and
// verdict plays that file back. The layout functions compute offsets from the counts stored in the
// file, and the splicing functions rely on them to cut and join parts. World, recorder and replay
// are globals shared by all of this, so each test starts from RecordTest::SetUp.
key_script steady_player(int32_t first, int32_t last)
{
    // Each rhythm: every `every` frames, pressed at `at` and released at `up`.
    struct rhythm {
        int every, at, up;
        game_key key;
    };
    constexpr rhythm RHYTHMS[] = {
        {9,   1,   4,   KEY_SPACE},
        {140, 20,  38,  KEY_LEFT },
        {140, 90,  101, KEY_RIGHT},
        {230, 150, 162, KEY_UP   },
    };
    key_script script;
    for (int32_t f = first; f <= last; ++f) {
        for (const rhythm& r : RHYTHMS) {
            if (f % r.every == r.at) {
                script.push_back({f, INPUT_PRESS, r.key});
            } else if (f % r.every == r.up) {
                script.push_back({f, INPUT_RELEASE, r.key});
            }
        }
    }
    return script;
}

key_script leave_at(key_script script, int32_t frame)
{
    // Escape has to be the last entry, so whatever falls on its frame or later goes. A key still
    // down then gets no release: leaving at 100 keeps KEY_RIGHT's press at 90 but drops its
    // release at 101.
    std::erase_if(script, [&](const scripted_key& k) { return k.frame >= frame; });
    script.push_back({frame, INPUT_PRESS, KEY_ESCAPE});
    return script;
}

int32_t play_sitting(const key_script& script, int32_t most, game_screen& loop)
{
    record_part_begin("test");
    game_enter(loop);
    frame_input in;
    int32_t frame = 0;
    size_t next = 0;
    while (frame < most && !loop.done) {
        ++frame;
        in.count = 0;
        // Entries for frames already past are stepped over, and those beyond MAX_FRAME_EVENTS in
        // one frame are dropped, not carried to the next.
        for (; next < script.size() && script[next].frame <= frame; ++next) {
            if (script[next].frame == frame && in.count < MAX_FRAME_EVENTS) {
                in.events[in.count++] = key_input(script[next].kind, script[next].key);
            }
        }
        record_input(in, loop);
        game_frame(loop, in);
        record_frame_done(loop);
    }
    record_part_end(loop, false);
    return frame;
}

void new_game(uint32_t seed)
{
    reset_world();
    seed_random(seed);
}

std::unique_ptr<recording> new_recording()
{
    return std::make_unique<recording>();
}

bytes encode(const recording& r)
{
    bytes out(recording_file_limit());
    // The buffer starts at the largest size a file can have and is cut to the length the encoder
    // returns.
    out.resize(encode_recording(r, out.data()));
    return out;
}

std::string verdict(const bytes& file)
{
    static const std::unique_ptr<recording> r = new_recording();
    if (const char* why = decode_recording(file.data(), file.size(), *r)) {
        return std::string("not a replay: ") + why;
    }
    replay_player p;
    // Playback runs in the global world, so the score and level below are those it ended with;
    // figures of the caller's own game must be taken before the call.
    replay_all(p, *r);
    switch (p.status) {
    case REPLAY_VERIFIED:
        return "score " + std::to_string(world.score) + ", level " + std::to_string(world.level) + ", " +
               std::to_string(p.played) + " frames: verified";
    case REPLAY_OUT_OF_SYNC:
        return "out of sync at frame " + std::to_string(p.bad_frame);
    default:
        return std::string("not a replay: ") + p.why;
    }
}

uint32_t get_u32(const bytes& file, size_t at)
{
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
        // Bytes 44, 1, 0, 0 give 44 + 256 = 300; at() throws if the field runs past the end.
        v |= static_cast<uint32_t>(file.at(at + k)) << (8 * k);
    }
    return v;
}

void put_u32(bytes& file, size_t at, uint32_t value)
{
    for (int k = 0; k < 4; ++k) {
        file.at(at + k) = static_cast<uint8_t>(value >> (8 * k));
    }
}

void put_u64(bytes& file, size_t at, uint64_t value)
{
    put_u32(file, at, static_cast<uint32_t>(value));
    put_u32(file, at + 4, static_cast<uint32_t>(value >> 32));
}

file_layout layout_of(const bytes& file)
{
    file_layout l;
    size_t at = HEADER_BYTES;
    const uint32_t parts = get_u32(file, AT_PARTS);
    for (uint32_t i = 0; i < parts; ++i) {
        part_layout p;
        p.start = at;
        p.input_length = at + PART_START_BYTES;
        p.input = p.input_length + 4;
        p.checks_count = p.input + get_u32(file, p.input_length);
        p.checks = p.checks_count + 4;
        // Widened to size_t first, so a large count cannot wrap at 32 bits. With 6 input bytes and
        // one check, the first part has input at 2032, checks at 2042, end at 2050 and next at
        // 2066.
        p.end = p.checks + 8 * size_t{get_u32(file, p.checks_count)};
        p.next = p.end + 16;
        l.parts.push_back(p);
        at = p.next;
    }
    l.end = at;
    return l;
}

bytes part_bytes(const bytes& file, int part)
{
    const part_layout p = layout_of(file).parts.at(static_cast<size_t>(part));
    return bytes(file.begin() + static_cast<ptrdiff_t>(p.start), file.begin() + static_cast<ptrdiff_t>(p.next));
}

bytes with_parts(const bytes& file, const std::vector<bytes>& parts)
{
    const file_layout l = layout_of(file);
    bytes out(file.begin(), file.begin() + HEADER_BYTES);
    put_u32(out, AT_PARTS, static_cast<uint32_t>(parts.size()));
    uint32_t frames = 0;
    for (const bytes& p : parts) {
        frames += get_u32(p, AT_PART_FRAMES);
        out.insert(out.end(), p.begin(), p.end());
    }
    const size_t end = out.size();
    out.insert(out.end(), file.begin() + static_cast<ptrdiff_t>(l.end), file.end());
    // Frames is the first end field, so it gets the new sum; score, level, over and hash stay
    // those of `file`.
    put_u32(out, end, frames);
    return out;
}

bytes part_with_input(const bytes& part, const bytes& input)
{
    const size_t length_at = PART_START_BYTES;
    const size_t old_length = get_u32(part, length_at);
    bytes out(part.begin(), part.begin() + static_cast<ptrdiff_t>(length_at + 4));
    // The length counts bytes, not two-byte entries. The frame count and checks are carried over
    // unchanged.
    put_u32(out, length_at, static_cast<uint32_t>(input.size()));
    out.insert(out.end(), input.begin(), input.end());
    out.insert(out.end(), part.begin() + static_cast<ptrdiff_t>(length_at + 4 + old_length), part.end());
    return out;
}

void RecordTest::SetUp()
{
    screen = nullptr;
    bkgd = nullptr;
    use_sound = 0;
    reset_world();
    // The run's count of recordings goes on, so that the folder never takes a new
    // recording for the one it last wrote.
    recorder.on = 0;
    recorder.open = 0;
    recorder.full = 0;
    replay.parts = 0;
}
