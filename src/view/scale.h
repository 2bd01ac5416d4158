// The frame on a display of any size: each of its pixels a k x k block, centred, black
// around it. Memory in, memory out: no platform's surfaces.
#pragma once

#include <cstdint>

// STARSHARDS_SCALE takes a whole number from 1 to this.
constexpr int MAX_SCALE = 16;

// Where the frame lies on the display: pixel (fx, fy) of the frame covers the block
// of k x k display pixels whose top-left corner is (x + k * fx, y + k * fy).
struct frame_view {
    int k;
    int x, y;
};

// Pixels in memory: w x h of `bytes` bytes each (1 to 4), rows `pitch` bytes apart.
struct pixel_plane {
    uint8_t* pixels;
    int w, h;
    int pitch;
    int bytes;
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

// Copies the 320 x 240 frame onto the display at the view's scale and place, both of the
// same pixel layout; the border is left as it is. On a display smaller than the frame
// the part that lands on it is copied.
void show_scaled(const pixel_plane& frame, const pixel_plane& display, const frame_view& view);

// Fills the display outside the frame's place with the pixel value of black.
void paint_borders(const pixel_plane& display, const frame_view& view, uint32_t black);
