// The frame on the page's canvas: the screen is a 320 x 240 surface in memory, and each
// finished frame is copied into one image made once, then onto the canvas.
#include <emscripten.h>

#include <SDL.h>

#include "gfx/screen.h"
#include "shell/platform.h"

EM_JS(void, page_make_frame_image, (int w, int h), {
    Module.frameImage = Module.canvas.getContext("2d").createImageData(w, h);
});

EM_JS(void, page_show_frame, (const void* pixels), {
    var image = Module.frameImage;
    image.data.set(HEAPU8.subarray(pixels, pixels + image.data.length));
    Module.canvas.getContext("2d").putImageData(image, 0, 0);
});

// The page scales the canvas itself; its pixels are the frame's.
bool platform_open_display(bool)
{
    screen = SDL_SetVideoMode(SCREEN_W, SCREEN_H, 32, SDL_SWSURFACE);
    if (screen == nullptr) {
        return false;
    }
    page_make_frame_image(screen->w, screen->h);
    return true;
}

void platform_show_frame()
{
    page_show_frame(screen->pixels);
}

// The page keeps the pointer; SDL's is never shown over the canvas.
void platform_show_pointer(bool)
{
    SDL_ShowCursor(0);
}
