// SDL's keys and buttons as the game's own input records.
#include "shell/game_keys.h"

#include <iterator>

namespace {

struct key_name {
    SDLKey sym;
    game_key key;
};

constexpr key_name GAME_KEY_SYMS[] = {
    {SDLK_LEFT,   KEY_LEFT},
    {SDLK_RIGHT,  KEY_RIGHT},
    {SDLK_UP,     KEY_UP},
    {SDLK_SPACE,  KEY_SPACE},
    {SDLK_RETURN, KEY_RETURN},
    {SDLK_ESCAPE, KEY_ESCAPE},
    {SDLK_LSHIFT, KEY_VOLUME_UP},
    {SDLK_RSHIFT, KEY_VOLUME_DOWN},
};
static_assert(std::size(GAME_KEY_SYMS) == GAME_KEYS);

} // namespace

bool input_of_event(const SDL_Event& event, input_event& out)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        for (const key_name& k : GAME_KEY_SYMS) {
            if (k.sym == event.key.keysym.sym) {
                out = key_input(event.type == SDL_KEYDOWN ? INPUT_PRESS : INPUT_RELEASE, k.key);
                return true;
            }
        }
        return false;
    case SDL_MOUSEBUTTONDOWN:
        // SDL gives the wheel and the side buttons as buttons too: a turn of the
        // wheel over START is no click, and would throw the waiting game away.
        if (event.button.button > SDL_BUTTON_RIGHT) {
            return false;
        }
        out = {INPUT_CLICK, 0, static_cast<int16_t>(event.button.x), static_cast<int16_t>(event.button.y)};
        return true;
    case SDL_QUIT:
        out = {INPUT_QUIT, 0, 0, 0};
        return true;
    default:
        return false;
    }
}
