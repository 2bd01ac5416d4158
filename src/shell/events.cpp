// The shell's reading of SDL's events: the pad, clicks on the scaled frame, the mode keys,
// the volume keys held down, and the focus.
#include "shell/events.h"

#include <initializer_list>

#include "shell/display.h"
#include "sound/sound.h"

namespace {

void append(frame_input& in, const SDL_Event& event)
{
    if (in.count < MAX_FRAME_EVENTS) {
        in.events[in.count++] = event;
    }
}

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
        append(in, key);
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
            append(in, keys[i]);
        }
    }
}

bool is_mode_key(const SDL_KeyboardEvent& key)
{
    const SDLKey sym = key.keysym.sym;
    const bool alt_enter = sym == SDLK_RETURN && (key.keysym.mod & KMOD_ALT) != 0;
    return key.type == SDL_KEYDOWN && (sym == SDLK_F11 || alt_enter);
}

// Without a display the run cannot go on: it ends as when the window is closed.
void end_run_without_display(frame_input& in)
{
    if (display.lost) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        append(in, quit);
    }
}

void keyboard_event(event_state& s, frame_input& in, const SDL_Event& event, bool in_game)
{
    if (is_mode_key(event.key)) {
        toggle_fullscreen();
        end_run_without_display(in);
        return;
    }
    if (in_game && volume_key(event) != 0) {
        volume_key_event(s, in, event, in_game);
        return;
    }
    append(in, event);
}

void click_event(frame_input& in, const SDL_Event& event)
{
    int x = 0;
    int y = 0;
    if (display_to_frame(display.view, event.button.x, event.button.y, x, y)) {
        SDL_Event e = event;
        e.button.x = static_cast<Uint16>(x);
        e.button.y = static_cast<Uint16>(y);
        append(in, e);
    }
}

// Leaving the window, or iconifying it, leaves the game as Escape does, so that it waits
// on the title screen; the pointer leaving it does not, nor our own mode switches.
void focus_event(event_state& s, frame_input& in, const SDL_ActiveEvent& active, bool in_game)
{
    const bool lost = active.gain == 0 && (active.state & (SDL_APPINPUTFOCUS | SDL_APPACTIVE)) != 0;
    if (!lost) {
        return;
    }
    forget_held_keys(s);
    if (in_game && display.own_switch == 0) {
        append(in, key_event(SDL_KEYDOWN, SDLK_ESCAPE));
    }
}

} // namespace

void take_event(event_state& s, frame_input& in, const SDL_Event& event, bool in_game)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        keyboard_event(s, in, event, in_game);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        click_event(in, event);
        break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
    case SDL_JOYAXISMOTION:
    case SDL_JOYHATMOTION:
        pad_event(s, in, event, in_game);
        break;
    case SDL_ACTIVEEVENT:
        focus_event(s, in, event.active, in_game);
        break;
    case SDL_VIDEORESIZE:
        s.resize_w = event.resize.w;
        s.resize_h = event.resize.h;
        break;
    default:
        append(in, event);
        break;
    }
}

void begin_input(event_state& s, frame_input& in, bool in_game)
{
    for (const int step : {1, -1}) {
        if (repeat_due(repeat_of(s, step)) && volume_in_mixer) {
            show_volume(s);
            if (in_game) {
                append(in, key_event(SDL_KEYDOWN, step > 0 ? SDLK_LSHIFT : SDLK_RSHIFT));
            } else {
                volume_step(step);
            }
        }
    }
}

void end_input(event_state& s, frame_input& in)
{
    if (s.resize_w != 0) {
        resize_window(s.resize_w, s.resize_h);
        s.resize_w = 0;
        s.resize_h = 0;
        end_run_without_display(in);
    }
    if (display.own_switch > 0) {
        --display.own_switch;
    }
}

void forget_held_keys(event_state& s)
{
    repeat_release(s.volume_up);
    repeat_release(s.volume_down);
}
