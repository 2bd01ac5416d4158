// The display on SDL's dummy video driver: the window's scale, the frame that is the display
// itself at 320 x 240 and a surface of its own otherwise, the switches, and the showing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "gfx/screen.h"
#include "pixels.h"
#include "desktop/display.h"

namespace {

class Display : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // As start-up does, before the first mode: SDL then tells the mode's size instead.
        note_desktop();
    }
    static void TearDownTestSuite() { SDL_Quit(); }

    void SetUp() override { unsetenv("STARSHARDS_SCALE"); }

    // Opens a window of w x h and makes it the display.
    void window(int w, int h)
    {
        SDL_Surface* s = open_window(w, h);
        ASSERT_NE(s, nullptr) << SDL_GetError();
        ASSERT_TRUE(use_surface(s));
    }

    // A frame of one colour with a differently coloured pixel in each corner.
    void draw_frame()
    {
        fill(screen, BACKGROUND);
        const std::pair<Sint16, Sint16> corners[] = {
            {0, 0}, {SCREEN_W - 1, 0}, {0, SCREEN_H - 1}, {SCREEN_W - 1, SCREEN_H - 1}};
        for (const auto& [x, y] : corners) {
            SDL_Rect pixel{x, y, 1, 1};
            SDL_FillRect(screen, &pixel, map_color(screen, INK));
        }
    }
};

// Only a window system has a desktop for the window to fit: the dummy driver, like a
// framebuffer console, keeps the frame's own size.
TEST_F(Display, OutsideAWindowSystemThereIsNoDesktopToFit)
{
    EXPECT_EQ(display.window_system, 0);
    EXPECT_EQ(display.desktop_w, 0);
    EXPECT_EQ(display.desktop_h, 0);
    EXPECT_EQ(window_scale(), 1);
}

TEST_F(Display, StarshardsScaleSetsTheWindowsScaleAndAnyOtherValueWarnsOnce)
{
    setenv("STARSHARDS_SCALE", "3", 1);
    EXPECT_EQ(window_scale(), 3);
    for (const char* bad : {"0", "17", "x", "", "2.5"}) {
        setenv("STARSHARDS_SCALE", bad, 1);
        testing::internal::CaptureStderr();
        EXPECT_EQ(window_scale(), 1) << '"' << bad << '"';
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Warning: STARSHARDS_SCALE must be a whole number from 1 to 16; "
                  "the window fits the screen instead.\n");
    }
}

TEST_F(Display, AtTheFramesOwnSizeTheFrameIsTheDisplayItself)
{
    window(SCREEN_W, SCREEN_H);
    EXPECT_EQ(screen, display.surface);
    EXPECT_EQ(display.view.k, 1);
}

TEST_F(Display, ALargerWindowShowsAFrameOfItsOwnScaledAndCentred)
{
    window(1000, 700);
    ASSERT_NE(screen, display.surface);
    EXPECT_EQ(screen->w, SCREEN_W);
    EXPECT_EQ(screen->h, SCREEN_H);
    EXPECT_TRUE(same_pixel_format(screen, display.surface));
    EXPECT_EQ(display.view.k, 2);
    EXPECT_EQ(display.view.x, 180);
    EXPECT_EQ(display.view.y, 110);

    draw_frame();
    show_display();
    SDL_Surface* s = display.surface;
    const Uint32 ink = map_color(s, INK);
    const Uint32 back = map_color(s, BACKGROUND);
    const Uint32 black = map_color(s, {0, 0, 0});
    EXPECT_EQ(read_pixel(s, 180, 110), ink);
    EXPECT_EQ(read_pixel(s, 181, 111), ink);
    EXPECT_EQ(read_pixel(s, 182, 110), back);
    EXPECT_EQ(read_pixel(s, 180 + 639, 110 + 479), ink);
    EXPECT_EQ(read_pixel(s, 179, 110), black) << "the border";
    EXPECT_EQ(read_pixel(s, 180, 109), black);
    EXPECT_EQ(read_pixel(s, 180 + 640, 300), black);
    EXPECT_EQ(read_pixel(s, 500, 110 + 480), black);
}

// The border is painted once for each new size, not in every frame.
TEST_F(Display, ANewSizeGetsItsBorderPaintedAfresh)
{
    window(1000, 700);
    draw_frame();
    show_display();
    const Uint32 marker = map_color(display.surface, INK);
    SDL_Rect corner{0, 0, 10, 10};
    SDL_FillRect(display.surface, &corner, marker);
    show_display();
    EXPECT_EQ(read_pixel(display.surface, 5, 5), marker) << "painted again in a later frame";

    resize_window(1020, 700);
    ASSERT_NE(display.surface, nullptr);
    EXPECT_EQ(display.surface->w, 1020);
    EXPECT_EQ(display.view.x, 190);
    EXPECT_EQ(display.own_switch, OWN_SWITCH_FRAMES);
    SDL_FillRect(display.surface, &corner, marker);
    show_display();
    EXPECT_EQ(read_pixel(display.surface, 5, 5), map_color(display.surface, {0, 0, 0}));
}

TEST_F(Display, TheSwitchGoesToFullscreenAndBackToTheSameWindow)
{
    window(960, 720);
    toggle_fullscreen();
    ASSERT_NE(display.surface, nullptr);
    EXPECT_EQ(display.fullscreen, 1);
    EXPECT_NE(display.surface->flags & SDL_FULLSCREEN, 0u);
    // The dummy driver tells no desktop size: fullscreen at the frame's own size.
    EXPECT_EQ(display.surface->w, SCREEN_W);
    EXPECT_EQ(screen, display.surface);
    EXPECT_EQ(display.own_switch, OWN_SWITCH_FRAMES);

    toggle_fullscreen();
    ASSERT_NE(display.surface, nullptr);
    EXPECT_EQ(display.fullscreen, 0);
    EXPECT_EQ(display.surface->w, 960);
    EXPECT_EQ(display.surface->h, 720);
    EXPECT_EQ(display.view.k, 3);
    EXPECT_NE(screen, display.surface);
}

TEST_F(Display, EveryModeKeepsTheFirstModesDepth)
{
    window(SCREEN_W, SCREEN_H);
    const int depth = display.depth;
    EXPECT_EQ(display.surface->format->BitsPerPixel, depth);
    window(640, 480);
    EXPECT_EQ(display.surface->format->BitsPerPixel, depth);
    toggle_fullscreen();
    EXPECT_EQ(display.surface->format->BitsPerPixel, depth);
    toggle_fullscreen();
}

// Should a mode come in another format all the same, SDL's converting copy shows the
// frame on it, unscaled and centred.
TEST_F(Display, ADisplayOfAnotherFormatGetsTheFrameConverted)
{
    window(640, 480);  // the frame surface exists, in the first mode's format
    const int depth = display.depth;
    display.depth = depth == 32 ? 16 : 32;
    window(640, 480);
    display.depth = depth;
    ASSERT_FALSE(same_pixel_format(display.frame, display.surface));
    EXPECT_EQ(screen, display.frame);
    EXPECT_EQ(display.view.k, 1);
    EXPECT_EQ(display.view.x, 160);
    EXPECT_EQ(display.view.y, 120);
    draw_frame();
    show_display();
    SDL_Color c{};
    SDL_GetRGB(read_pixel(display.surface, 160, 120), display.surface->format, &c.r, &c.g, &c.b);
    EXPECT_GE(c.r, 240);
    EXPECT_GE(c.g, 240);
    EXPECT_LE(c.b, 16);
    window(640, 480);
}

TEST_F(Display, AResizeInFullscreenIsIgnored)
{
    window(640, 480);
    toggle_fullscreen();
    SDL_Surface* full = display.surface;
    const int w = full->w;
    const int h = full->h;
    const frame_view view = display.view;
    resize_window(1000, 700);
    // SDL may hand back the same surface for a new mode: its size tells.
    EXPECT_EQ(display.surface, full);
    EXPECT_EQ(display.fullscreen, 1);
    EXPECT_EQ(display.surface->w, w);
    EXPECT_EQ(display.surface->h, h);
    EXPECT_EQ(display.view.k, view.k);
    EXPECT_EQ(display.view.x, view.x);
    EXPECT_EQ(display.view.y, view.y);
    toggle_fullscreen();
}

} // namespace
