// The frame's own surface while the display is no frame itself: the display's format.
#include <gtest/gtest.h>

#include <SDL.h>

#include "desktop/display.h"
#include "pixels.h"

namespace {

// Builds a frame surface for a 640x480 display at one to four bytes per pixel and checks that it
// has the screen's own size but the display's pixel format. The second test checks
// same_pixel_format itself on hand-made layouts, because the loop in the first would also pass
// with a comparison that accepted everything.
TEST(FrameSurface, HasTheDisplaysPixelFormat)
{
    for (int bytes = 1; bytes <= 4; ++bytes) {
        SDL_Surface* display = make_surface(bytes, 640, 480);
        SDL_Surface* frame = make_frame_surface(display);
        ASSERT_NE(frame, nullptr) << bytes;
        EXPECT_EQ(frame->w, SCREEN_W);
        EXPECT_EQ(frame->h, SCREEN_H);
        EXPECT_TRUE(same_pixel_format(frame, display)) << bytes;
        // The same colour maps to the same pixel value, through the palette at 8 bits.
        for (const rgb_color c : {BACKGROUND, INK, rgb_color{200, 40, 90}}) {
            EXPECT_EQ(map_color(frame, c), map_color(display, c)) << bytes;
        }
        SDL_FreeSurface(frame);
        SDL_FreeSurface(display);
    }
}

TEST(FrameSurface, OtherLayoutsAreNotTheSameFormat)
{
    // The first two layouts both take two bytes per pixel, and the last two share a depth of 32,
    // so only their channel masks tell xrgb from xbgr.
    SDL_Surface* rgb565 = SDL_CreateRGBSurface(SDL_SWSURFACE, 8, 8, 16, 0xF800, 0x07E0, 0x001F, 0);
    SDL_Surface* rgb555 = SDL_CreateRGBSurface(SDL_SWSURFACE, 8, 8, 15, 0x7C00, 0x03E0, 0x001F, 0);
    SDL_Surface* xrgb = SDL_CreateRGBSurface(SDL_SWSURFACE, 8, 8, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    SDL_Surface* xbgr = SDL_CreateRGBSurface(SDL_SWSURFACE, 8, 8, 32, 0x0000FF, 0x00FF00, 0xFF0000, 0);
    EXPECT_TRUE(same_pixel_format(rgb565, rgb565));
    EXPECT_FALSE(same_pixel_format(rgb565, rgb555));
    EXPECT_FALSE(same_pixel_format(rgb565, xrgb));
    EXPECT_FALSE(same_pixel_format(xrgb, xbgr));
    for (SDL_Surface* s : {rgb565, rgb555, xrgb, xbgr}) {
        SDL_FreeSurface(s);
    }
}

} // namespace
