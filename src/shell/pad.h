// The first gamepad, read as the keys that the title screen and the game already take.
#pragma once

#include <SDL.h>

// The screen that a pad event goes to: the same button means another key on each.
enum pad_screen : int {
    PAD_ON_TITLE,
    PAD_IN_GAME,
};

// A pad event turns into at most this many key events.
constexpr int PAD_MAX_KEYS = 2;

// The stick moves this far from its centre, of 32767, before it turns the ship.
constexpr int PAD_DEAD_ZONE = 8000;

// Which way the stick and the hat point (-1 left, 0 neither, 1 right), and which way
// the screens were last told to turn: the stick's, or the hat's while the stick is centred.
struct pad_state {
    int stick_turn;
    int hat_turn;
    int turn;
};

// A press or release of a key, as SDL would queue it: what the shell hands the screens
// in place of the pad's events and of the other events it stands in for.
SDL_Event key_event(SDL_EventType type, SDLKey key);

// The key events that one joystick event of the first pad stands for on the given
// screen, written to keys; returns their number (0 for an event that means nothing there).
int pad_keys(pad_state& pad, const SDL_Event& event, pad_screen screen, SDL_Event keys[PAD_MAX_KEYS]);
