// The desktop's pointer: only a window system has one to show, and there only over the
// title screen, as the shell asks.
#include <gtest/gtest.h>

#include <cstdlib>

#include <SDL.h>

#include "desktop/display.h"
#include "shell/platform.h"

namespace {

struct pointer_case {
    int window_system;
    bool on_title;
    int shown;  // SDL_ShowCursor(SDL_QUERY) after
};

constexpr pointer_case POINTERS[] = {
    {1, true,  SDL_ENABLE},
    {1, false, SDL_DISABLE},
    {0, true,  SDL_DISABLE},
    {0, false, SDL_DISABLE},
};

TEST(Pointer, ShowsOverTheTitleScreenInAWindowSystemOnly)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_NE(SDL_SetVideoMode(320, 240, 0, SDL_SWSURFACE), nullptr) << SDL_GetError();
    for (const pointer_case& c : POINTERS) {
        display.window_system = c.window_system;
        SDL_ShowCursor(c.shown == SDL_ENABLE ? SDL_DISABLE : SDL_ENABLE);
        platform_show_pointer(c.on_title);
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), c.shown)
            << (c.window_system ? "in a window system" : "without one")
            << (c.on_title ? ", on the title screen" : ", in the game");
    }
    display.window_system = 0;
    SDL_Quit();
}

} // namespace
