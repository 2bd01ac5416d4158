// The identity of the rules: what they make of a fixed game.
#include <cstring>

#include "gfx/screen.h"
#include "record/recording.h"
#include "sound/sound.h"

namespace {

constexpr uint32_t IDENTITY_SEED = 1;
constexpr int IDENTITY_FRAMES = 10000;

// A player who fires, turns both ways, thrusts and now and then comes back at once:
// enough for hits, splits, debris, deaths, respawns, levels and the game's end.
void identity_input(int f, frame_input& in)
{
    struct move {
        int every, at;
        input_kind kind;
        game_key key;
    };
    constexpr move MOVES[] = {
        {6,    1,   INPUT_PRESS,   KEY_SPACE },
        {6,    2,   INPUT_RELEASE, KEY_SPACE },
        {97,   0,   INPUT_PRESS,   KEY_LEFT  },
        {97,   30,  INPUT_RELEASE, KEY_LEFT  },
        {131,  60,  INPUT_PRESS,   KEY_RIGHT },
        {131,  75,  INPUT_RELEASE, KEY_RIGHT },
        {61,   40,  INPUT_PRESS,   KEY_UP    },
        {61,   50,  INPUT_RELEASE, KEY_UP    },
        {400,  0,   INPUT_PRESS,   KEY_RETURN},
        {400,  100, INPUT_RELEASE, KEY_RETURN},
    };
    in.count = 0;
    for (const move& m : MOVES) {
        if (f % m.every == m.at) {
            in.events[in.count++] = key_input(m.kind, m.key);
        }
    }
}

uint64_t play_identity_game()
{
    reset_world();
    seed_random(IDENTITY_SEED);
    game_screen loop{};
    game_enter(loop);
    uint64_t h = 0;
    frame_input in;
    for (int f = 1; f <= IDENTITY_FRAMES && !loop.done; ++f) {
        identity_input(f, in);
        game_frame(loop, in);
        if (f % CHECK_EVERY == 0) {
            h = h * 1099511628211ull ^ state_hash(loop);
        }
    }
    return h * 1099511628211ull ^ state_hash(loop);
}

} // namespace

uint64_t rules_identity()
{
    static uint64_t identity = 0;
    if (identity != 0) {
        return identity;
    }
    // The game in play is put back as it was, and the fixed one is neither shown nor heard.
    const world_rec kept_world = world;
    const random_state kept_rng = rng;
    const int kept_zoom = text_zoom;
    char kept_message[ZOOM_STR_SIZE];
    std::memcpy(kept_message, zoom_str, ZOOM_STR_SIZE);
    SDL_Surface* const kept_screen = screen;
    const int kept_sound = use_sound;
    screen = nullptr;
    use_sound = 0;

    identity = play_identity_game() | 1;

    world = kept_world;
    rng = kept_rng;
    text_zoom = kept_zoom;
    std::memcpy(zoom_str, kept_message, ZOOM_STR_SIZE);
    screen = kept_screen;
    use_sound = kept_sound;
    return identity;
}
