// What the shell makes of SDL's events before a screen sees them: the pad as keys, held
// volume keys, and whatever the platform takes care of itself.
#pragma once

#include <SDL.h>

#include "game/input.h"
#include "shell/pad.h"
#include "shell/volume_keys.h"

// What the events of earlier frames leave behind them.
struct event_state {
    pad_state pad;
    key_repeat volume_up;    // Left Shift in the game, or the pad's button 5
    key_repeat volume_down;  // Right Shift in the game, or the pad's button 4
    int volume_shown;        // frames left in which the level is shown
};

// Puts one event of SDL's queue into the frame's input as what it stands for on the
// screen that is on, or takes care of it here: what the platform makes of it first
// (platform_take_event: a lost focus leaves a game as Escape does), then F10 switches
// the look, the pad's events become the keys of its table and the volume keys step the
// level.
void take_event(event_state& s, frame_input& in, const SDL_Event& event, bool in_game);

// Before the frame's first event: the further steps of a volume key held down through
// the last frame.
void begin_input(event_state& s, frame_input& in, bool in_game);

// Appends a record to the frame's input while it has room; and an SDL event as the
// record it stands for (input_of_event), if any.
void append_input(frame_input& in, const input_event& event);
void append_event(frame_input& in, const SDL_Event& event);

// A screen that is entered counts no key as held from before it.
void forget_held_keys(event_state& s);
