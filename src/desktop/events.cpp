// The events only a desktop sends or acts on: the mode keys, clicks on the scaled frame,
// a new window size, and a lost focus.
#include <SDL.h>

#include "desktop/display.h"
#include "shell/input.h"
#include "shell/pad.h"
#include "shell/platform.h"

namespace {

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
        append_event(in, quit);
    }
}

void click_event(frame_input& in, const SDL_Event& event)
{
    int x = 0;
    int y = 0;
    if (display_to_frame(display.view, event.button.x, event.button.y, x, y)) {
        SDL_Event e = event;
        e.button.x = static_cast<Uint16>(x);
        e.button.y = static_cast<Uint16>(y);
        append_event(in, e);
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
        append_event(in, key_event(SDL_KEYDOWN, SDLK_ESCAPE));
    }
}

} // namespace

bool platform_take_event(event_state& s, frame_input& in, const SDL_Event& event, bool in_game)
{
    switch (event.type) {
    case SDL_KEYDOWN:
        if (!is_mode_key(event.key)) {
            return false;
        }
        toggle_fullscreen();
        end_run_without_display(in);
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        click_event(in, event);
        return true;
    case SDL_ACTIVEEVENT:
        focus_event(s, in, event.active, in_game);
        return true;
    case SDL_VIDEORESIZE:
        // Only the last size of the frame counts: the window is re-fitted once, after it.
        display.resize_w = event.resize.w;
        display.resize_h = event.resize.h;
        return true;
    default:
        return false;
    }
}

void platform_end_input(frame_input& in)
{
    if (display.resize_w != 0) {
        resize_window(display.resize_w, display.resize_h);
        display.resize_w = 0;
        display.resize_h = 0;
        end_run_without_display(in);
    }
    if (display.own_switch > 0) {
        --display.own_switch;
    }
}
