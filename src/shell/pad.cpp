// The gamepad as keys: the button table, and the stick and the hat as the turning keys.
#include "shell/pad.h"

#include <array>

namespace {

// What each button of the pad presses, and holds while it is held, on each screen;
// SDLK_UNKNOWN presses nothing.
struct pad_button {
    int button;
    SDLKey in_game;
    SDLKey on_title;
};
constexpr std::array<pad_button, 7> PAD_BUTTONS = {{
    {0, SDLK_UP,     SDLK_SPACE  },  // Fire-A: thrust; starts or continues a game
    {1, SDLK_SPACE,  SDLK_SPACE  },  // Fire-B: one shot a press
    {2, SDLK_RETURN, SDLK_UNKNOWN},  // forces a respawn while held
    {4, SDLK_RSHIFT, SDLK_RSHIFT },  // volume down
    {5, SDLK_LSHIFT, SDLK_LSHIFT },  // volume up
    {6, SDLK_ESCAPE, SDLK_ESCAPE },  // Back: to the title screen; quits there
    {7, SDLK_ESCAPE, SDLK_SPACE  },  // Start: pauses to the title screen; plays there
}};

SDLKey button_key(int button, pad_screen screen)
{
    for (const pad_button& b : PAD_BUTTONS) {
        if (b.button == button) {
            return screen == PAD_IN_GAME ? b.in_game : b.on_title;
        }
    }
    return SDLK_UNKNOWN;
}

SDLKey turn_key(int turn)
{
    return turn < 0 ? SDLK_LEFT : SDLK_RIGHT;
}

int axis_turn(Sint16 value)
{
    return value < -PAD_DEAD_ZONE ? -1 : value > PAD_DEAD_ZONE ? 1 : 0;
}

int hat_turn(Uint8 value)
{
    return (value & SDL_HAT_LEFT) != 0 ? -1 : (value & SDL_HAT_RIGHT) != 0 ? 1 : 0;
}

// The turning keys follow the stick, and the hat while the stick is centred; only
// the game turns, but the title screen keeps track, so that the game is told of a
// release that it saw the press of.
int turn_keys(pad_state& pad, pad_screen screen, SDL_Event keys[PAD_MAX_KEYS])
{
    const int turn = pad.stick_turn != 0 ? pad.stick_turn : pad.hat_turn;
    if (turn == pad.turn) {
        return 0;
    }
    int n = 0;
    if (screen == PAD_IN_GAME) {
        if (pad.turn != 0) {
            keys[n++] = key_event(SDL_KEYUP, turn_key(pad.turn));
        }
        if (turn != 0) {
            keys[n++] = key_event(SDL_KEYDOWN, turn_key(turn));
        }
    }
    pad.turn = turn;
    return n;
}

} // namespace

SDL_Event key_event(SDL_EventType type, SDLKey key)
{
    SDL_Event e{};
    e.type = type;
    e.key.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.mod = KMOD_NONE;
    return e;
}

int pad_keys(pad_state& pad, const SDL_Event& event, pad_screen screen, SDL_Event keys[PAD_MAX_KEYS])
{
    switch (event.type) {
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
        if (event.jbutton.which != 0) {
            return 0;
        }
        const SDLKey key = button_key(event.jbutton.button, screen);
        if (key == SDLK_UNKNOWN) {
            return 0;
        }
        keys[0] = key_event(event.type == SDL_JOYBUTTONDOWN ? SDL_KEYDOWN : SDL_KEYUP, key);
        return 1;
    }
    case SDL_JOYAXISMOTION:
        if (event.jaxis.which != 0 || event.jaxis.axis != 0) {
            return 0;
        }
        pad.stick_turn = axis_turn(event.jaxis.value);
        return turn_keys(pad, screen, keys);
    case SDL_JOYHATMOTION:
        if (event.jhat.which != 0 || event.jhat.hat != 0) {
            return 0;
        }
        pad.hat_turn = hat_turn(event.jhat.value);
        return turn_keys(pad, screen, keys);
    default:
        return 0;
    }
}
