// Pictures of frames for the end-to-end helpers: a surface read out as RGB, PPM files,
// and a screenshot compared with a frame pixel for pixel at the scale it is shown.
#pragma once

#include <SDL.h>

#include <vector>

struct picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
};

// SDL's dummy video with a surface of DEPTH bits as the game's screen, the background
// loaded from data/ into bkgd, as the game's window has them; false, after one line
// on standard error, where that cannot be had.
bool open_game_surface(int depth);

Uint32 raw_pixel(const SDL_Surface* s, int x, int y);
picture surface_picture(SDL_Surface* s);
// The pixels of a frame that are not those of the background under it.
long count_drawn(SDL_Surface* frame, SDL_Surface* background);
bool write_ppm(const char* path, const picture& pic);
// An 8-bit binary PPM; false, after one line on standard error, for anything else.
bool read_ppm(const char* path, picture& pic);

// Where the screenshot shows the frame: each frame pixel a k x k block from (x, y).
struct frame_view {
    int k = 1;
    int x = 0;
    int y = 0;
};

// Whether the shot holds the whole frame at the view.
bool view_fits(const picture& frame, const picture& shot, const frame_view& v);

// The shot's pixels inside the view that differ from the frame pixel they show, and
// its pixels outside the view that are not black.
struct comparison {
    long differ = 0;
    long border_lit = 0;
};

// How a pixel of the shot must match the frame's.
enum class match {
    exact,      // the same bytes
    in_format,  // the same colour once both sides are cut down to the bits fmt keeps
    near_565,   // no component more than one RGB565 step away, both sides cut down to
                // an RGB565 display's bits: a display that got the surface's colours
                // through conversions that round their own way (SDL 2's, under SDL 1.2
                // on SDL 2)
};

comparison compare_shot(const picture& frame, const picture& shot, const frame_view& v, match how,
                        const SDL_PixelFormat* fmt);

// Whether the shot shows the frame at the view, every pixel of it (the border aside).
bool shows_frame(const picture& frame, const picture& shot, const frame_view& v, match how,
                 const SDL_PixelFormat* fmt);
