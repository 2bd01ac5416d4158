// Input for the frames under test: events pushed into SDL's queue and taken from it.
#include "sdl_events.h"

#include "shell/game_keys.h"

// The state field is derived from the type: SDL_KEYDOWN gives SDL_PRESSED, while a different type
// gives SDL_RELEASED. Fields not set here stay zero.
bool push_key(Uint8 type, SDLKey key)
{
    SDL_Event event{};
    event.key.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    return SDL_PushEvent(&event) == 0;
}

bool push_button(int x, int y, Uint8 button, Uint8 type)
{
    SDL_Event event{};
    event.button.type = type;
    event.button.button = button;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = static_cast<Uint16>(x);
    event.button.y = static_cast<Uint16>(y);
    return SDL_PushEvent(&event) == 0;
}

bool push_quit()
{
    SDL_Event event{};
    event.type = SDL_QUIT;
    return SDL_PushEvent(&event) == 0;
}

// An event that input_of_event turns down leaves the count alone, so the next one overwrites its
// slot. The count is tested before SDL_PollEvent; with the record full, nothing more is taken and
// the rest waits in the queue.
const frame_input& queued_input()
{
    static frame_input input;
    input.count = 0;
    SDL_Event event;
    while (input.count < MAX_FRAME_EVENTS && SDL_PollEvent(&event)) {
        if (input_of_event(event, input.events[input.count])) {
            ++input.count;
        }
    }
    return input;
}
