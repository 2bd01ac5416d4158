// The shell's reading of SDL's events: the platform's own first, then the pad and the
// volume keys held down.
#include "shell/input.h"

#include <initializer_list>

#include "shell/game_keys.h"
#include "shell/look.h"
#include "shell/platform.h"
#include "sound/sound.h"

namespace {

// The volume key that a key is, +1 up, -1 down, or 0.
int volume_key(const SDL_Event& event)
{
    if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) {
        return 0;
    }
    return event.key.keysym.sym == SDLK_LSHIFT ? 1 : event.key.keysym.sym == SDLK_RSHIFT ? -1 : 0;
}

key_repeat& repeat_of(event_state& s, int step)
{
    return step > 0 ? s.volume_up : s.volume_down;
}

// A step shows the level for a while (show_frame draws it where SDL_mixer holds it).
void show_volume(event_state& s)
{
    s.volume_shown = VOLUME_SHOWN_FRAMES;
}

// In the game the volume keys are the game's, which steps on each press; the title
// screen has none, so there the shell steps for the pad's buttons itself.
void volume_key_event(event_state& s, frame_input& in, const SDL_Event& key, bool in_game)
{
    const int step = volume_key(key);
    key_repeat& r = repeat_of(s, step);
    if (key.type == SDL_KEYDOWN) {
        repeat_press(r);
        show_volume(s);
        if (!in_game) {
            volume_step(step);
        }
    } else {
        repeat_release(r);
    }
    if (in_game) {
        append_event(in, key);
    }
}

void pad_event(event_state& s, frame_input& in, const SDL_Event& event, bool in_game)
{
    SDL_Event keys[PAD_MAX_KEYS];
    const int n = pad_keys(s.pad, event, in_game ? PAD_IN_GAME : PAD_ON_TITLE, keys);
    for (int i = 0; i < n; ++i) {
        if (volume_key(keys[i]) != 0) {
            volume_key_event(s, in, keys[i], in_game);
        } else {
            append_event(in, keys[i]);
        }
    }
}

// What the platform makes of an event, before the shell reads it: true when that is all.
bool platform_part(event_state& s, frame_input& in, const SDL_Event& event, bool in_game)
{
    const platform_event p = platform_take_event(event);
    switch (p.kind) {
    case PLATFORM_NOT_MINE:
        return false;
    case PLATFORM_LEFT:
        // Leaving the window or the page leaves the game as Escape does, so that it
        // waits on the title screen.
        forget_held_keys(s);
        if (in_game) {
            append_input(in, key_input(INPUT_PRESS, KEY_ESCAPE));
        }
        return true;
    case PLATFORM_KEYS_LOST:
        forget_held_keys(s);
        return true;
    case PLATFORM_CLICK: {
        SDL_Event on_frame = event;
        on_frame.button.x = static_cast<Uint16>(p.x);
        on_frame.button.y = static_cast<Uint16>(p.y);
        append_event(in, on_frame);
        return true;
    }
    case PLATFORM_CLOSED:
        append_input(in, {INPUT_QUIT, 0, 0, 0});
        return true;
    default:
        return true;
    }
}

} // namespace

void append_input(frame_input& in, const input_event& event)
{
    if (in.count < MAX_FRAME_EVENTS) {
        in.events[in.count++] = event;
    }
}

void append_event(frame_input& in, const SDL_Event& event)
{
    input_event e;
    if (input_of_event(event, e)) {
        append_input(in, e);
    }
}

void take_event(event_state& s, frame_input& in, const SDL_Event& event, bool in_game)
{
    if (platform_part(s, in, event, in_game)) {
        return;
    }
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // F10 switches the look on both screens; neither screen reads it.
        if (event.key.keysym.sym == SDLK_F10) {
            if (event.type == SDL_KEYDOWN) {
                switch_look();
            }
        } else if (in_game && volume_key(event) != 0) {
            volume_key_event(s, in, event, in_game);
        } else {
            append_event(in, event);
        }
        break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
    case SDL_JOYAXISMOTION:
    case SDL_JOYHATMOTION:
        pad_event(s, in, event, in_game);
        break;
    default:
        append_event(in, event);
        break;
    }
}

void begin_input(event_state& s, frame_input& in, bool in_game)
{
    for (const int step : {1, -1}) {
        if (repeat_due(repeat_of(s, step)) && volume_in_mixer) {
            show_volume(s);
            if (in_game) {
                append_input(in, key_input(INPUT_PRESS, step > 0 ? KEY_VOLUME_UP : KEY_VOLUME_DOWN));
            } else {
                volume_step(step);
            }
        }
    }
}

void forget_held_keys(event_state& s)
{
    repeat_release(s.volume_up);
    repeat_release(s.volume_down);
}
