// The window or the fullscreen mode that shows the frame: its size, the frame's scale on it,
// the switches between them, and the showing of each frame.
#pragma once

#include <SDL.h>

#include "view/scale.h"

// After a mode switch of our own, a lost input focus is the switch's doing for this long.
constexpr int OWN_SWITCH_FRAMES = 25;

struct display_state {
    SDL_Surface* surface;      // SDL's display surface: the window, or the fullscreen mode
    SDL_Surface* frame;        // the frame the screens draw into while it is not the surface
    frame_view view{1, 0, 0};  // where the frame lies on the surface; until a mode is set,
                               // the frame is taken to be the display itself
    int depth;                 // bits per pixel of the first mode, asked of every later one
    int desktop_w, desktop_h;  // the desktop before the first mode; 0 where SDL cannot
                               // tell, or where there is no window system
    int window_w, window_h;    // the window's size, to come back to from fullscreen
    int fullscreen;
    int window_system;         // SDL's video driver draws into a window system's windows
    int border_shows;          // shows left that paint the border black
    int own_switch;            // frames left in which a lost focus is our own switch's doing
    int lost;                  // a switch left no mode at all: the run can only end
    int resize_w, resize_h;    // the window's newest size in this frame; 0 while it has none
    int shown_look;            // the look of the last frame shown
    int beam_look;             // the look of the surface's own resolution last set up
    int beam_w, beam_h;        // the size it was set up for; 0 before
    SDL_Surface* beam_pixels;  // its pixels in 0x00RRGGBB where the surface has another format
};

extern display_state display;

// Notes SDL's video driver and, in a window system, the desktop's size; SDL_Init has
// run, no mode is set yet.
void note_desktop();

// The window's scale: STARSHARDS_SCALE where it is a whole number from 1 to 16, else
// (with one warning line for any other value) the fit to the desktop.
int window_scale();

// A window of w x h, resizable in a window system; null when SDL refuses it.
SDL_Surface* open_window(int w, int h);

// Fullscreen at the desktop's size where the desktop is larger than the frame, else
// (or where that mode is refused) at the frame's own size; null when both are refused.
SDL_Surface* open_fullscreen();

// Makes a new surface the one that shows the frame: the frame is the surface itself
// where it is exactly the frame's size and format, and otherwise is shown scaled on it.
// False when no frame surface can be had for it.
bool use_surface(SDL_Surface* surface);

// Alt+Enter and F11: fullscreen from the window and back; a refused fullscreen mode
// leaves the window.
void toggle_fullscreen();

// The window was given a new size by its user.
void resize_window(int w, int h);

// Shows the finished frame: as it is where it is the surface, else scaled onto it, or, in
// the beam look on a surface of twice the frame's size or more, as beams drawn at the
// surface's own resolution.
void show_display();

// The frame can be shown on this display without a conversion: the same pixel layout,
// 1 to 4 bytes a pixel (with 8 bits, the frame carries the display's palette).
bool same_pixel_format(const SDL_Surface* frame, const SDL_Surface* display);

// A 320 x 240 surface in the display's pixel format, palette included; null when SDL has
// no memory for it.
SDL_Surface* make_frame_surface(const SDL_Surface* display);

// The surface's pixels as the scaler takes them; the surface is locked where SDL asks.
pixel_plane plane_of(SDL_Surface* s);
