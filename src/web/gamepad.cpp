// The gamepad through the browser's Gamepad API, read at every step as the joystick
// events that SDL sends on a desktop, so that the shell's one pad table (shell/pad.cpp)
// and its dead zone serve the browser too.
#include <cstdint>

#include <emscripten.h>

#include <SDL.h>

#include "web/web.h"

namespace {

// The first connected pad as SDL reads a pad on Linux: the stick's x from -32767 to
// 32767, the hat's SDL_HAT_* bits, and a bit for each button by SDL's numbers.
struct pad_reading {
    int32_t stick_x;
    int32_t hat;
    int32_t buttons;
};
static_assert(sizeof(pad_reading) == 12);

constexpr int PAD_BUTTON_BITS = 31;

pad_reading last{};

} // namespace

// A pad of the browser's standard layout numbers its buttons otherwise than SDL on
// Linux does for such a pad: Back and Start are 8 and 9 (SDL's 6 and 7), the sticks'
// presses 10 and 11 (9 and 10), Home 16 (8), the triggers 6 and 7 (axes for SDL), and
// the pad is buttons 12 to 15 (SDL's hat). A pad the browser does not know keeps its
// own numbers, as SDL gives them. No pad reads as all released.
EM_JS(void, page_read_pad, (int32_t* out, int bits), {
    var pads = navigator.getGamepads ? navigator.getGamepads() : [];
    var pad = null;
    for (var p = 0; p < pads.length && !pad; p++) {
        if (pads[p] && pads[p].connected) {
            pad = pads[p];
        }
    }
    var stick = 0;
    var hat = 0;
    var buttons = 0;
    if (pad) {
        var standard = pad.mapping === "standard";
        var sdl = [0, 1, 2, 3, 4, 5, -1, -1, 6, 7, 9, 10, -1, -1, -1, -1, 8];
        var hats = {12: 1, 13: 4, 14: 8, 15: 2};
        stick = pad.axes.length > 0 ? Math.round(pad.axes[0] * 32767) : 0;
        for (var b = 0; b < pad.buttons.length; b++) {
            if (!pad.buttons[b].pressed) {
                continue;
            }
            var n = standard ? (b < sdl.length ? sdl[b] : -1) : b;
            if (standard && hats[b]) {
                hat |= hats[b];
            } else if (n >= 0 && n < bits) {
                buttons |= 1 << n;
            }
        }
    }
    // The page hides its touch controls while the pad plays: at a press of a button or
    // of the pad's cross.
    var before = Module.padLast || {hat: 0, buttons: 0};
    if (Module.padUsed && ((buttons & ~before.buttons) !== 0 || (hat & ~before.hat) !== 0)) {
        Module.padUsed();
    }
    Module.padLast = {hat: hat, buttons: buttons};
    HEAP32[out >> 2] = stick;
    HEAP32[(out >> 2) + 1] = hat;
    HEAP32[(out >> 2) + 2] = buttons;
});

void read_pad()
{
    pad_reading now{};
    page_read_pad(&now.stick_x, PAD_BUTTON_BITS);
    SDL_Event e{};
    if (now.stick_x != last.stick_x) {
        e.type = SDL_JOYAXISMOTION;
        e.jaxis.value = now.stick_x;
        SDL_PushEvent(&e);
    }
    if (now.hat != last.hat) {
        e = SDL_Event{};
        e.type = SDL_JOYHATMOTION;
        e.jhat.value = static_cast<Uint8>(now.hat);
        SDL_PushEvent(&e);
    }
    for (int b = 0; b < PAD_BUTTON_BITS; ++b) {
        const int32_t bit = int32_t(1) << b;
        if ((now.buttons & bit) != (last.buttons & bit)) {
            e = SDL_Event{};
            e.type = (now.buttons & bit) != 0 ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
            e.jbutton.button = static_cast<Uint8>(b);
            e.jbutton.state = (now.buttons & bit) != 0 ? SDL_PRESSED : SDL_RELEASED;
            SDL_PushEvent(&e);
        }
    }
    last = now;
}
