// The events only a desktop sends or acts on: the mode keys, clicks on the scaled frame,
// a new window size, and a lost focus.
#include <SDL.h>

#include "desktop/display.h"
#include "shell/platform.h"

namespace {

bool is_mode_key(const SDL_KeyboardEvent& key)
{
    const SDLKey sym = key.keysym.sym;
    const bool alt_enter = sym == SDLK_RETURN && (key.keysym.mod & KMOD_ALT) != 0;
    return key.type == SDL_KEYDOWN && (sym == SDLK_F11 || alt_enter);
}

// Without a display the run cannot go on: it ends as when the window is closed.
platform_event taken_unless_lost()
{
    return {display.lost ? PLATFORM_CLOSED : PLATFORM_TAKEN, 0, 0};
}

// A click on the border around a scaled frame is on no pixel of it.
platform_event click_event(const SDL_MouseButtonEvent& button)
{
    platform_event e = {PLATFORM_CLICK, 0, 0};
    if (!display_to_frame(display.view, button.x, button.y, e.x, e.y)) {
        e.kind = PLATFORM_TAKEN;
    }
    return e;
}

// Leaving the window, or iconifying it, is leaving; the pointer leaving it is not, and
// our own mode switches lose the focus for a moment without the player going anywhere.
platform_event focus_event(const SDL_ActiveEvent& active)
{
    const bool lost = active.gain == 0 && (active.state & (SDL_APPINPUTFOCUS | SDL_APPACTIVE)) != 0;
    if (!lost) {
        return {PLATFORM_TAKEN, 0, 0};
    }
    return {display.own_switch == 0 ? PLATFORM_LEFT : PLATFORM_KEYS_LOST, 0, 0};
}

} // namespace

platform_event platform_take_event(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
        if (!is_mode_key(event.key)) {
            return {PLATFORM_NOT_MINE, 0, 0};
        }
        toggle_fullscreen();
        return taken_unless_lost();
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return click_event(event.button);
    case SDL_ACTIVEEVENT:
        return focus_event(event.active);
    case SDL_VIDEORESIZE:
        // Only the last size of the frame counts: the window is re-fitted once, after it.
        display.resize_w = event.resize.w;
        display.resize_h = event.resize.h;
        return {PLATFORM_TAKEN, 0, 0};
    default:
        return {PLATFORM_NOT_MINE, 0, 0};
    }
}

bool platform_end_input()
{
    bool lost = false;
    if (display.resize_w != 0) {
        resize_window(display.resize_w, display.resize_h);
        display.resize_w = 0;
        display.resize_h = 0;
        lost = display.lost;
    }
    if (display.own_switch > 0) {
        --display.own_switch;
    }
    return lost;
}
