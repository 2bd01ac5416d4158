// The gamepad through the browser's Gamepad API, read at every step as the keyboard's keys.
#include <emscripten.h>

#include "web/web.h"

// The pad, read each step, as presses and releases of the keyboard's keys, so that it
// plays as the keyboard does. A control presses the key of the screen it was pressed
// on and lets go of that same key, so a button held across a change of screen does
// not press again on the new one. Buttons of the browser's standard layout; a pad the
// browser does not know is read by its own numbers, as SDL reads it on Linux.
EM_JS(void, page_read_pad, (int on_title), {
    var pads = navigator.getGamepads ? navigator.getGamepads() : [];
    var pad = null;
    for (var p = 0; p < pads.length && !pad; p++) {
        if (pads[p] && pads[p].connected) {
            pad = pads[p];
        }
    }
    var standard = pad !== null && pad.mapping === "standard";
    var pressed = function(n) {
        return pad !== null && n < pad.buttons.length && pad.buttons[n].pressed;
    };
    var stick = pad !== null && pad.axes.length > 0 ? pad.axes[0] : 0;
    // Each control with its key on the title screen and in the game, 0 for none, as
    // the browser's key codes: 13 Return, 27 Escape, 32 Space, 37 to 39 the arrows;
    // 160 and 161 stand for the left shift (volume up) and the right (volume down).
    var controls = [
        [stick < -0.5 || (standard && pressed(14)), 0, 37],
        [stick > 0.5 || (standard && pressed(15)), 0, 39],
        [pressed(0), 32, 38],
        [pressed(1), 32, 32],
        [pressed(2), 0, 13],
        [pressed(4), 161, 161],
        [pressed(5), 160, 160],
        [pressed(standard ? 8 : 6), 27, 27],
        [pressed(standard ? 9 : 7), 32, 27],
    ];
    var held = Module.padHeld || (Module.padHeld = []);
    var holders = Module.padHolders || (Module.padHolders = {});
    var send = function(type, code) {
        var shift = code >= 160;
        SDL.events.push({type: type, keyCode: shift ? 16 : code, location: shift ? code - 159 : 0});
    };
    for (var i = 0; i < controls.length; i++) {
        var key;
        if (controls[i][0] && held[i] === undefined) {
            // The page hides its touch controls while the pad plays.
            if (Module.padUsed) {
                Module.padUsed();
            }
            key = held[i] = controls[i][on_title ? 1 : 2];
            holders[key] = (holders[key] || 0) + 1;
            if (key && holders[key] === 1) {
                send("keydown", key);
            }
        } else if (!controls[i][0] && held[i] !== undefined) {
            key = held[i];
            held[i] = undefined;
            holders[key] -= 1;
            if (key && holders[key] === 0) {
                send("keyup", key);
            }
        }
    }
});

void read_pad(bool on_title)
{
    page_read_pad(on_title ? 1 : 0);
}
