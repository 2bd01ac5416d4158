// The frame on the page's canvas: the screen is a 320 x 240 surface in memory, and each
// finished frame is copied into one image made once, then onto the canvas. In the beam
// look the canvas takes the device pixels of its place on the page, and the frame's
// beams are drawn at that resolution.
#include <cstdint>
#include <vector>

#include <emscripten.h>

#include <SDL.h>

#include "gfx/segments.h"
#include "gfx/screen.h"
#include "shell/look.h"
#include "shell/platform.h"
#include "view/looks.h"

// The canvas at the frame's own 320 x 240, for the pixel look: the page scales it up.
EM_JS(void, page_make_frame_image, (int w, int h), {
    Module.frameImage = Module.canvas.getContext("2d").createImageData(w, h);
});

EM_JS(void, page_show_frame, (const void* pixels), {
    var image = Module.frameImage;
    var canvas = Module.canvas;
    if (canvas.width !== image.width || canvas.height !== image.height) {
        canvas.width = image.width;
        canvas.height = image.height;
    }
    image.data.set(HEAPU8.subarray(pixels, pixels + image.data.length));
    canvas.getContext("2d").putImageData(image, 0, 0);
});

// The whole number of device pixels per frame pixel at which the page shows the canvas.
EM_JS(int, page_frame_scale, (), {
    return Module.frameScale ? Module.frameScale() : 1;
});

// The beams of a frame, w x h bytes R, G, B, 255, onto a canvas of that many pixels. The
// image is made over the game's own memory, once for each size and each growth of the
// memory, so that nothing is copied on the way to the canvas.
EM_JS(void, page_show_beams, (const void* pixels, int w, int h), {
    var canvas = Module.canvas;
    if (canvas.width !== w || canvas.height !== h) {
        canvas.width = w;
        canvas.height = h;
    }
    var image = Module.beamImage;
    if (!image || image.width !== w || image.height !== h || image.data.buffer !== HEAPU8.buffer ||
        image.data.byteOffset !== pixels) {
        image = Module.beamImage = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, w * h * 4), w, h);
    }
    canvas.getContext("2d").putImageData(image, 0, 0);
});

namespace {

// The pixels of a look drawn at the canvas's own resolution, for the look and the size it
// was set up for; set up again only when either changes.
struct own_resolution_canvas {
    int kind;
    int w, h;
    std::vector<uint32_t> pixels;
};

own_resolution_canvas own_canvas{-1, 0, 0, {}};

// The background in 0x00RRGGBB: Emscripten's surfaces hold red in the lowest byte.
void set_up_look(int kind, int w, int h)
{
    std::vector<uint32_t> background(static_cast<std::size_t>(SCREEN_W * SCREEN_H));
    for (int y = 0; y < SCREEN_H; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(bkgd->pixels) +
                                                            y * bkgd->pitch);
        for (int x = 0; x < SCREEN_W; ++x) {
            const uint32_t p = row[x];
            background[static_cast<std::size_t>(y * SCREEN_W + x)] =
                (p & 0xFFu) << 16 | (p & 0xFF00u) | (p >> 16 & 0xFFu);
        }
    }
    LOOKS[kind].set_up(w, h, background.data(), pixel_order::rgba);
    own_canvas.pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    own_canvas.kind = kind;
    own_canvas.w = w;
    own_canvas.h = h;
}

pixel_plane plane_of(std::vector<uint32_t>& pixels, int w, int h)
{
    return pixel_plane{reinterpret_cast<uint8_t*>(pixels.data()), w, h, w * 4, 4};
}

} // namespace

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

// The run's look where the page's scale allows it, else the pixel look: a look of the
// frame's own pixels is the frame, which the page scales by whole blocks; one of the
// canvas's own resolution is drawn at the device pixels of the canvas's place.
void platform_show_frame()
{
    const int k = page_frame_scale();
    const int shown = look_at_scale(look, k);
    const look_rec& row = LOOKS[shown];
    if (!row.own_resolution) {
        // At the frame's own size such a look is the frame itself: no copy is drawn.
        page_show_frame(screen->pixels);
        return;
    }
    const look_input in{pixel_plane{static_cast<uint8_t*>(screen->pixels), screen->w, screen->h, screen->pitch, 4},
                        &frame_segments};
    if (own_canvas.kind != shown || own_canvas.w != SCREEN_W * k || own_canvas.h != SCREEN_H * k) {
        set_up_look(shown, SCREEN_W * k, SCREEN_H * k);
    }
    row.draw(in, look_output{plane_of(own_canvas.pixels, own_canvas.w, own_canvas.h), frame_view{k, 0, 0}});
    page_show_beams(own_canvas.pixels.data(), own_canvas.w, own_canvas.h);
}

// The page keeps the pointer; SDL's is never shown over the canvas.
void platform_show_pointer(bool)
{
    SDL_ShowCursor(0);
}
