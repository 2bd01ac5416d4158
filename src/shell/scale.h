// The frame on a display of any size: each of its pixels a k x k block, centred, black around it.
#pragma once

#include <SDL.h>

// STARSHARDS_SCALE takes a whole number from 1 to this.
constexpr int MAX_SCALE = 16;

// Where the frame lies on the display: pixel (fx, fy) of the frame covers the block
// of k x k display pixels whose top-left corner is (x + k * fx, y + k * fy).
struct frame_view {
    int k;
    int x, y;
};

// The window's scale on a desktop of this size: the largest k that leaves a tenth of
// the desktop free across and down, at least 1 (also for a desktop of unknown size, 0 x 0).
int scale_for_desktop(int desktop_w, int desktop_h);

// The largest k at which the whole frame fits into w x h, at least 1.
int scale_to_fit(int w, int h);

// A whole number from 1 to MAX_SCALE, or 0 for any other text.
int parse_scale(const char* text);

// The frame centred on a display of w x h at the largest scale that fits it.
frame_view place_frame(int w, int h);

// A point of the display in frame pixels; false where it lies on the border.
bool display_to_frame(const frame_view& view, int x, int y, int& fx, int& fy);

// The frame can be shown on this display without a conversion: the same pixel layout,
// 1 to 4 bytes a pixel (with 8 bits, the frame carries the display's palette).
bool same_pixel_format(const SDL_Surface* frame, const SDL_Surface* display);

// A 320 x 240 surface in the display's pixel format, palette included; null when SDL has
// no memory for it.
SDL_Surface* make_frame_surface(const SDL_Surface* display);

// Copies the frame onto the display at the view's scale and place; the border is left
// as it is. The two surfaces have the same pixel format.
void show_scaled(const SDL_Surface* frame, SDL_Surface* display, const frame_view& view);

// Fills the display outside the frame's place with black.
void paint_borders(SDL_Surface* display, const frame_view& view);
