// The page's score board, where one serves the page: a new game asks it for a start token,
// and a game over offers the game's recording to it (board.js).
#include <emscripten.h>

#include "shell/platform.h"

EM_JS(void, page_game_begun, (), {
    if (Module.gameBegun) {
        Module.gameBegun();
    }
});

EM_JS(void, page_game_over, (const char* path), {
    if (Module.gameOver) {
        Module.gameOver(UTF8ToString(path));
    }
});

void platform_game_begun()
{
    page_game_begun();
}

void platform_game_over(const char* path)
{
    page_game_over(path);
}
