// A recording played again frame by frame, each check compared on the way.
#include "record/play.h"

#include <cstring>

#include "save/state.h"

namespace {

// A game under way when its recording begins comes from a state file, which keeps these
// fields in one byte each; anything else is no saved game.
bool saved_flags_ok(const world_rec& w)
{
    const int32_t* f = &w.game_pending;
    for (int i = 0; i < SAVED_FLAG_FIELDS; ++i) {
        if (f[i] < 0 || f[i] > 255) {
            return false;
        }
    }
    return true;
}

void out_of_sync(replay_player& p)
{
    p.status = REPLAY_OUT_OF_SYNC;
    p.bad_frame = p.played;
}

void enter_part(replay_player& p)
{
    const replay_part& part = p.r->part[p.part];
    world = part.start.world;
    rng = part.start.rng;
    text_zoom = part.start.text_zoom;
    std::memcpy(zoom_str, part.start.zoom_str, ZOOM_STR_SIZE);
    game_enter(p.loop);
    p.frame = 0;
    p.next_input = part.first_input;
    p.next_check = part.first_check;
}

// A part's end: the state it claims, then the next part, which must go on from the
// world this one left.
void end_part(replay_player& p)
{
    const recording& r = *p.r;
    const replay_part& part = r.part[p.part];
    if (state_hash(p.loop) != part.end_hash || saved_world_hash(world) != part.end_world) {
        out_of_sync(p);
        return;
    }
    if (p.part + 1 == r.parts) {
        const bool end_holds = r.score == world.score && r.level == world.level &&
                               r.over == (world.game_pending == 0 ? 1 : 0) && r.end_hash == part.end_hash;
        if (end_holds) {
            p.status = REPLAY_VERIFIED;
        } else {
            out_of_sync(p);
        }
        return;
    }
    const world_rec& next = r.part[p.part + 1].start.world;
    if (world.game_pending == 0 || !continues(world, next) || !plausible(next)) {
        p.played += 1;
        out_of_sync(p);
        return;
    }
    p.part += 1;
    enter_part(p);
}

} // namespace

void replay_begin(replay_player& p, const recording& r)
{
    p = {};
    p.r = &r;
    p.status = REPLAY_REFUSED;
    if (r.parts < 1) {
        p.why = "it holds no part";
        return;
    }
    if (r.generator != RANDOM_GENERATOR) {
        p.why = "it was made with another random generator";
        return;
    }
    if (r.rules != rules_identity()) {
        p.why = "it was made under other rules";
        return;
    }
    const world_rec& first = r.part[0].start.world;
    if (!plausible(first) || (!starts_new_game(r.part[0]) && !saved_flags_ok(first))) {
        p.why = "its first part starts from no world the game can hold";
        return;
    }
    p.status = REPLAY_PLAYING;
    enter_part(p);
}

void replay_input(replay_player& p, frame_input& in)
{
    const recording& r = *p.r;
    const replay_part& part = r.part[p.part];
    const int32_t frame = p.frame + 1;
    in.count = 0;
    while (p.next_input < part.first_input + part.inputs && r.input[p.next_input].frame == frame) {
        in.events[in.count++] = r.input[p.next_input++].event;
    }
}

void replay_frame_done(replay_player& p)
{
    const recording& r = *p.r;
    const replay_part& part = r.part[p.part];
    p.frame += 1;
    p.played += 1;
    if (p.frame % CHECK_EVERY == 0) {
        const replay_check& c = r.check[p.next_check++];
        if (c.hash != check_hash(state_hash(p.loop)) || c.score != world.score) {
            out_of_sync(p);
            return;
        }
    }
    if (p.frame == part.frames) {
        end_part(p);
    } else if (p.loop.done) {
        // The game ended here, yet the part goes on.
        p.played += 1;
        out_of_sync(p);
    }
}

void replay_all(replay_player& p, const recording& r)
{
    replay_begin(p, r);
    frame_input in;
    while (p.status == REPLAY_PLAYING) {
        replay_input(p, in);
        game_frame(p.loop, in);
        replay_frame_done(p);
    }
}
