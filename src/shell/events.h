// What the shell makes of SDL's events before a screen sees them: the pad as keys, clicks in
// the frame's pixels, the window's own keys and changes, held volume keys, a lost focus.
#pragma once

#include "game/input.h"
#include "shell/pad.h"
#include "shell/volume_keys.h"

// What the events of earlier frames leave behind them.
struct event_state {
    pad_state pad;
    key_repeat volume_up;    // Left Shift in the game, or the pad's button 5
    key_repeat volume_down;  // Right Shift in the game, or the pad's button 4
    int volume_shown;        // frames left in which the level is shown
    int resize_w, resize_h;  // the window's newest size in this frame; 0 while it has none
};

// Puts one event of SDL's queue into the frame's input as what it stands for on the
// screen that is on, or takes care of it here: the pad's events become the keys of its
// table; a click on the frame gets the frame's pixel, one on the border is dropped;
// Alt+Enter and F11 switch to fullscreen and back; a new size of the window re-fits the
// frame after the last event; in the game, a lost focus or an iconified window is Escape.
void take_event(event_state& s, frame_input& in, const SDL_Event& event, bool in_game);

// Before the frame's first event: the further steps of a volume key held down through
// the last frame.
void begin_input(event_state& s, frame_input& in, bool in_game);

// After the frame's last event: a new window size, and the time since our own last
// mode switch.
void end_input(event_state& s, frame_input& in);

// A screen that is entered counts no key as held from before it.
void forget_held_keys(event_state& s);
