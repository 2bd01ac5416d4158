// A player of the benchmarks of the recordings, and games of theirs recorded.
#include "typical_player.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "game/loop.h"
#include "game/random.h"
#include "game/world.h"
#include "gfx/screen.h"
#include "record/recorder.h"
#include "record/recording.h"
#include "sound/sound.h"

namespace {

// How far ahead a threat is looked for, and how close it comes before the player flees.
constexpr double LOOK_AHEAD = 40;
// Both flee limits must hold at once: closest approach under 12 frames away and the rock's centre
// within 60 pixels now.
constexpr double FLEE_FRAMES = 12;
constexpr double FLEE_REACH = 60;
// These three are in degrees off the target. FIRE_CONE is wider than AIM_SLACK, so at 15 degrees
// off the player turns and fires together.
constexpr int AIM_SLACK = 10;
constexpr int FIRE_CONE = 20;
constexpr int FLEE_CONE = 45;

// The shortest signed way round a ring of n: wrapped(350, 360) is -10 and wrapped(-200, 360) is
// 160. The remainder keeps the sign of d, hence a correction at both ends.
int wrapped(int d, int n)
{
    d %= n;
    return d > n / 2 ? d - n : d < -n / 2 ? d + n : d;
}

} // namespace

void typical_player::input(int32_t frame, frame_input& in)
{
    // The caller passes the same frame_input every frame, so the old events are dropped here.
    in.count = 0;
    auto add = [&](input_kind kind, int key) { in.events[in.count++] = key_input(kind, static_cast<game_key>(key)); };
    auto chance = [&](uint32_t n) {
        // The product wraps at 32 bits. The low bits of such a generator repeat soonest, so the
        // draw uses the upper 24.
        luck = luck * 1664525u + 1013904223u;
        return static_cast<int>((luck >> 8) % n);
    };
    // This comes before the look test so that a tap ends on its frame even between looks.
    if (firing && frame >= fire_release) {
        add(INPUT_RELEASE, KEY_SPACE);
        firing = false;
    }
    if (frame < next_look) {
        return;
    }
    next_look = frame + 3 + chance(3);

    // The rock that comes within reach soonest, where it will be in a moment.
    const double sx = world.ship.x / 16.0;
    const double sy = world.ship.y / 16.0;
    double soonest = 1e18;
    double aim_x = 0;
    double aim_y = 0;
    bool threat = false;
    for (const asteroid_rec& a : world.asteroids) {
        if (!a.alive) {
            continue;
        }
        const double dx = wrapped(a.x - static_cast<int>(sx), SCREEN_W);
        const double dy = wrapped(a.y - static_cast<int>(sy), SCREEN_H);
        const double vx = a.xm / 4.0 - world.ship.xm / 16.0;
        const double vy = a.ym / 4.0 - world.ship.ym / 16.0;
        const double vv = vx * vx + vy * vy;
        // The time of closest approach along the relative course: dx 100 with vx -5 gives 20
        // frames. A rock moving away, or at rest relative to the ship, gives 0.
        const double t = std::clamp(vv > 0 ? -(dx * vx + dy * vy) / vv : 0.0, 0.0, LOOK_AHEAD);
        const double miss = std::max(std::abs(dx + vx * t), std::abs(dy + vy * t));
        const double reach = 7 * a.size + 14;
        const double d2 = dx * dx + dy * dy;
        // A rock on course to hit ranks by its time, at most 40, and one that misses by 1e9 plus
        // its squared distance, so a hit comes first however far off it is.
        const double rank = miss < reach ? t : 1e9 + d2;
        if (rank < soonest) {
            soonest = rank;
            aim_x = dx + vx * std::min(t, 15.0);
            aim_y = dy + vy * std::min(t, 15.0);
            threat = miss < reach && t < FLEE_FRAMES && d2 < FLEE_REACH * FLEE_REACH;
        }
    }
    int turn = -1;
    bool thrust = false;
    if (soonest < 1e17) {
        // Screen y grows downwards, so it is negated to make angles grow anticlockwise.
        int target = static_cast<int>(std::lround(std::atan2(-aim_y, aim_x) * 180 / M_PI));
        target = ((threat ? target + 180 : target) % 360 + 360) % 360;
        const int off = wrapped(target - world.ship.angle, 360);
        turn = off > AIM_SLACK ? KEY_LEFT : off < -AIM_SLACK ? KEY_RIGHT : -1;
        // A turn is held about as long as it takes, 8 degrees a frame, and looked at again then.
        if (turn >= 0) {
            // 16 degrees off looks again after 2 frames. The cap is the look already drawn, at
            // least 3 frames away, so the bounds are in order.
            next_look = frame + std::clamp(std::abs(off) / 8, 1, static_cast<int>(next_look - frame));
        }
        if (threat) {
            thrust = std::abs(off) < FLEE_CONE;
        } else if (std::abs(off) < FIRE_CONE && !firing && frame >= next_fire) {
            // The tap lasts 3 to 6 frames and the next may start after 8 to 15, so the release
            // comes first.
            add(INPUT_PRESS, KEY_SPACE);
            firing = true;
            fire_release = frame + 3 + chance(4);
            next_fire = frame + 8 + chance(8);
        }
    }
    // Events are sent on a change alone. The old turn key goes up before the other goes down, and
    // turning holds the key now down, or -1.
    if (turn != turning) {
        if (turning >= 0) {
            add(INPUT_RELEASE, turning);
        }
        if (turn >= 0) {
            add(INPUT_PRESS, turn);
        }
        turning = turn;
    }
    if (thrust != thrusting) {
        add(thrust ? INPUT_PRESS : INPUT_RELEASE, KEY_UP);
        thrusting = thrust;
    }
}

std::vector<std::vector<uint8_t>> record_typical_play(int32_t frames)
{
    SDL_Surface* const kept_screen = screen;
    screen = nullptr;
    use_sound = 0;
    std::vector<std::vector<uint8_t>> files;
    // One buffer of the largest size serves each game in turn, and the bytes used are copied out.
    std::vector<uint8_t> out(recording_file_limit());
    int32_t played = 0;
    for (uint32_t seed = 1; played < frames; ++seed) {
        reset_world();
        seed_random(seed);
        record_part_begin("bench");
        game_screen loop{};
        game_enter(loop);
        typical_player player{seed * 7919};
        frame_input in;
        for (int32_t f = 1; !loop.done; ++f) {
            player.input(f, in);
            // The count runs on across games, so Escape is pressed once, in whichever game reaches
            // the total.
            if (++played == frames) {
                in.events[in.count++] = key_input(INPUT_PRESS, KEY_ESCAPE);
            }
            // The input is recorded before the frame plays it, and the frame is marked done after.
            record_input(in, loop);
            game_frame(loop, in);
            record_frame_done(loop);
        }
        record_part_end(loop, false);
        files.emplace_back(out.begin(), out.begin() + static_cast<ptrdiff_t>(encode_recording(replay, out.data())));
    }
    screen = kept_screen;
    return files;
}
