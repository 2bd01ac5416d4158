// The recording made while the game is played, into fixed arrays: nothing is allocated.
#include "record/recorder.h"

#include <cstdio>
#include <cstring>
#include <ctime>

// Writes the recording in step with the game: a part is opened with the state the game is about to
// start from, input is noted before a frame and a check after it, and the part's end is stamped
// when it closes or is saved. The functions share `replay`, whose counts double as the next free
// index of its arrays, and `recorder`, whose open flag turns the frame calls into no-ops while
// nothing is recorded. record_input has to come before record_frame_done, because it numbers the
// coming frame and finds the room for its check.
recording replay;
recorder_state recorder;

namespace {

int64_t unix_ms_now()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The keys of the game and a quit; the volume keys change no game.
bool is_recorded(const input_event& e)
{
    return e.kind == INPUT_QUIT || ((e.kind == INPUT_PRESS || e.kind == INPUT_RELEASE) && e.key <= KEY_ESCAPE);
}

replay_part& open_part()
{
    return replay.part[replay.parts - 1];
}

// The recording's end is where its last part stands.
void note_end(const game_screen& loop)
{
    replay_part& part = open_part();
    part.end_hash = state_hash(loop);
    part.end_world = saved_world_hash(world);
    // Counted anew from zero, so that this can run at every save and again at the end without
    // adding a part's frames twice.
    replay.frames = 0;
    for (int i = 0; i < replay.parts; ++i) {
        replay.frames += replay.part[i].frames;
    }
    replay.score = world.score;
    replay.level = world.level;
    replay.over = world.game_pending == 0 ? 1 : 0;
    replay.end_hash = part.end_hash;
}

void start_recording(const char* version)
{
    replay.rules = rules_identity();
    replay.generator = RANDOM_GENERATOR;
    std::memset(replay.version, 0, VERSION_CHARS);
    std::strncpy(replay.version, version, VERSION_CHARS - 1);
    replay.parts = 0;
    replay.inputs = 0;
    replay.checks = 0;
    replay.frames = 0;
    recorder.on = 1;
    recorder.open = 0;
    recorder.full = 0;
    recorder.serial += 1;
}

} // namespace

bool record_continues()
{
    // The count of parts is tested before open_part(), which with no part would index part[-1].
    return recorder.on && !recorder.open && !recorder.full && replay.parts > 0 &&
           replay.parts < MAX_PARTS && world.game_pending != 0 &&
           open_part().end_world == saved_world_hash(world);
}

void record_part_begin(const char* version)
{
    if (!record_continues()) {
        start_recording(version);
    }
    replay_part& part = replay.part[replay.parts++];
    part = {};
    part.start.world = world;
    part.start.rng = rng;
    part.start.text_zoom = text_zoom;
    std::memcpy(part.start.zoom_str, zoom_str, ZOOM_STR_SIZE);
    part.started = unix_ms_now();
    part.first_input = replay.inputs;
    part.first_check = replay.checks;
    recorder.frames_before = 0;
    for (int i = 0; i + 1 < replay.parts; ++i) {
        recorder.frames_before += replay.part[i].frames;
    }
    recorder.open = 1;
}

void record_input(const frame_input& in, const game_screen& loop)
{
    if (!recorder.open) {
        return;
    }
    replay_part& part = open_part();
    // The events are counted before one is stored, so a frame's input goes in whole or not at all.
    int kept = 0;
    for (int i = 0; i < in.count; ++i) {
        kept += is_recorded(in.events[i]) ? 1 : 0;
    }
    const bool room = recorder.frames_before + part.frames < MAX_RECORDED_FRAMES && replay.checks < MAX_CHECKS &&
                      replay.inputs + kept <= MAX_INPUT_ENTRIES;
    if (!room) {
        // The recording ends with the last frame it had room for; the game plays on.
        std::fputs("Warning: the game has outgrown its recording, which ends here.\n", stderr);
        recorder.full = 1;
        recorder.open = 0;
        if (part.frames == 0) {
            replay.parts -= 1;
            recorder.on = replay.parts > 0 ? 1 : 0;
        } else {
            // The frame has not run yet, so the world and the loop still stand where the last
            // recorded frame left them.
            note_end(loop);
        }
        return;
    }
    // part.frames counts the finished frames, so input before the first one is numbered 1, as
    // replay_input looks it up.
    const int32_t frame = part.frames + 1;
    for (int i = 0; i < in.count; ++i) {
        if (is_recorded(in.events[i])) {
            replay.input[replay.inputs++] = {frame, in.events[i]};
            ++part.inputs;
        }
    }
}

void record_frame_done(const game_screen& loop)
{
    if (!recorder.open) {
        return;
    }
    replay_part& part = open_part();
    part.frames += 1;
    if (part.frames % CHECK_EVERY == 0) {
        replay.check[replay.checks++] = {check_hash(state_hash(loop)), world.score};
        ++part.checks;
    }
}

void record_part_end(const game_screen& loop, bool still_open)
{
    if (!recorder.open) {
        return;
    }
    note_end(loop);
    recorder.open = still_open ? 1 : 0;
}
