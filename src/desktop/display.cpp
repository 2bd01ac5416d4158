// The display: the window that fits the desktop, fullscreen, the switches, the scaled showing.
#include "desktop/display.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gfx/segments.h"
#include "gfx/screen.h"
#include "shell/look.h"
#include "view/looks.h"

display_state display;

namespace {

constexpr Uint32 FULLSCREEN_FLAGS = SDL_FULLSCREEN | SDL_HWSURFACE;

// The drivers that draw into a window system's windows, where the pointer belongs
// over the title screen and a window can be resized.
constexpr const char* WINDOW_SYSTEMS[] = {"x11", "wayland"};

bool desktop_holds_more_than_the_frame()
{
    return display.desktop_w >= SCREEN_W && display.desktop_h >= SCREEN_H &&
           (display.desktop_w > SCREEN_W || display.desktop_h > SCREEN_H);
}

// The surface the frame is drawn in and shown from while the display is no frame itself:
// made once, in the format of the run's first display (the background's).
SDL_Surface* frame_surface(const SDL_Surface* like)
{
    if (display.frame == nullptr) {
        display.frame = make_frame_surface(bkgd != nullptr ? bkgd : like);
    }
    return display.frame;
}

// With no display left, the screens still draw somewhere until the run ends.
void lose_display()
{
    display.surface = nullptr;
    display.lost = 1;
    if (frame_surface(screen) != nullptr) {
        screen = display.frame;
    }
}

} // namespace

void note_desktop()
{
    char name[32];
    display.window_system = 0;
    if (SDL_VideoDriverName(name, sizeof name) != nullptr) {
        for (const char* system : WINDOW_SYSTEMS) {
            display.window_system |= std::strcmp(name, system) == 0 ? 1 : 0;
        }
    }
    // Only a window system has a desktop for the window to fit and for fullscreen to
    // take the size of; elsewhere (a framebuffer console, as on the handheld, or SDL's
    // dummy driver) the display is the frame's own 320 x 240, as it always was.
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    const bool known = display.window_system && info != nullptr;
    display.desktop_w = known ? info->current_w : 0;
    display.desktop_h = known ? info->current_h : 0;
}

int window_scale()
{
    const char* text = std::getenv("STARSHARDS_SCALE");
    if (text != nullptr) {
        const int k = parse_scale(text);
        if (k != 0) {
            return k;
        }
        std::fprintf(stderr, "Warning: STARSHARDS_SCALE must be a whole number from 1 to %d; "
                             "the window fits the screen instead.\n",
                     MAX_SCALE);
    }
    return scale_for_desktop(display.desktop_w, display.desktop_h);
}

namespace {

// The surface of a mode of w x h with these flags, at the depth SDL offers near 16 bits
// for the first mode and at that same depth for every later one; null when SDL has
// no such mode.
SDL_Surface* set_vid_mode(int w, int h, Uint32 flags)
{
    const int offered = SDL_VideoModeOK(w, h, 16, flags);
    if (offered == 0) {
        return nullptr;
    }
    // Every mode of a run has the first one's depth, so that the frame and the
    // background keep their pixel format; SDL makes up any depth a mode lacks.
    return SDL_SetVideoMode(w, h, display.depth != 0 ? display.depth : offered, flags);
}

} // namespace

SDL_Surface* open_window(int w, int h)
{
    SDL_Surface* s = set_vid_mode(w, h, display.window_system ? SDL_RESIZABLE : 0);
    if (s != nullptr) {
        display.fullscreen = 0;
        display.window_w = w;
        display.window_h = h;
    }
    return s;
}

SDL_Surface* open_fullscreen()
{
    SDL_Surface* s = nullptr;
    if (desktop_holds_more_than_the_frame()) {
        s = set_vid_mode(display.desktop_w, display.desktop_h, FULLSCREEN_FLAGS);
    }
    if (s == nullptr) {
        s = set_vid_mode(SCREEN_W, SCREEN_H, FULLSCREEN_FLAGS);
    }
    if (s != nullptr) {
        display.fullscreen = 1;
    }
    return s;
}

bool use_surface(SDL_Surface* s)
{
    if (display.depth == 0) {
        display.depth = s->format->BitsPerPixel;
    }
    display.surface = s;
    const SDL_Surface* like = display.frame != nullptr ? display.frame : bkgd;
    const bool same_format = like == nullptr || same_pixel_format(like, s);
    if (s->w == SCREEN_W && s->h == SCREEN_H && same_format) {
        screen = s;
    } else if (frame_surface(s) != nullptr) {
        screen = display.frame;
    } else {
        return false;
    }
    // A display of another format gets the frame through SDL's converting copy, unscaled.
    display.view = same_format ? place_frame(s->w, s->h)
                               : frame_view{1, (s->w - SCREEN_W) / 2, (s->h - SCREEN_H) / 2};
    // Each buffer of a double-buffered display gets its border once.
    display.border_shows = (s->flags & SDL_DOUBLEBUF) != 0 ? 2 : 1;
    return true;
}

void toggle_fullscreen()
{
    display.own_switch = OWN_SWITCH_FRAMES;
    SDL_Surface* s = display.fullscreen ? nullptr : open_fullscreen();
    if (s == nullptr) {
        s = open_window(display.window_w, display.window_h);
    }
    if (s == nullptr || !use_surface(s)) {
        lose_display();
    }
}

void resize_window(int w, int h)
{
    if (display.fullscreen || display.surface == nullptr) {
        return;
    }
    display.own_switch = OWN_SWITCH_FRAMES;
    // A size SDL refuses (SDL 2 offers no window larger than the desktop) leaves the
    // window as it was.
    SDL_Surface* s = open_window(w, h);
    if (s == nullptr) {
        s = open_window(display.window_w, display.window_h);
    }
    if (s == nullptr || !use_surface(s)) {
        lose_display();
    }
}

namespace {

// The surface takes 0x00RRGGBB words as they are.
bool takes_xrgb(const SDL_Surface* s)
{
    const SDL_PixelFormat* f = s->format;
    return f->BytesPerPixel == 4 && f->Rmask == 0xFF0000 && f->Gmask == 0x00FF00 && f->Bmask == 0x0000FF;
}

SDL_Surface* xrgb_surface(int w, int h)
{
    return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0);
}

// A look drawn at the surface's own resolution, set up for the surface's size: the
// background in 0x00RRGGBB, scaled once and kept, and where the surface has another format
// the pixels the look is drawn into first. False when SDL has no memory for them.
bool set_up_look(int kind, const SDL_Surface* s)
{
    if (display.beam_look == kind && display.beam_w == s->w && display.beam_h == s->h) {
        return true;
    }
    SDL_FreeSurface(display.beam_pixels);
    display.beam_pixels = nullptr;
    display.beam_w = 0;
    display.beam_h = 0;
    SDL_Surface* background = xrgb_surface(SCREEN_W, SCREEN_H);
    if (background == nullptr || background->pitch != SCREEN_W * 4) {
        SDL_FreeSurface(background);
        return false;
    }
    if (bkgd != nullptr) {
        SDL_BlitSurface(bkgd, nullptr, background, nullptr);
    }
    LOOKS[kind].set_up(s->w, s->h, bkgd != nullptr ? static_cast<const uint32_t*>(background->pixels) : nullptr,
                       pixel_order::xrgb);
    SDL_FreeSurface(background);
    if (!takes_xrgb(s)) {
        display.beam_pixels = xrgb_surface(s->w, s->h);
        if (display.beam_pixels == nullptr) {
            return false;
        }
    }
    display.beam_look = kind;
    display.beam_w = s->w;
    display.beam_h = s->h;
    return true;
}

// The look that shows on the surface: the one of the run where the frame's scale allows it
// and what it draws at the surface's own resolution can be set up, else the pixel look.
int look_shown(const SDL_Surface* s)
{
    const int kind = look_at_scale(look, display.view.k);
    return !LOOKS[kind].own_resolution || set_up_look(kind, s) ? kind : LOOK_PIXELS;
}

look_input finished_frame()
{
    return look_input{plane_of(display.frame), &frame_segments};
}

// The frame in a look of its own resolution over the whole surface, converted by SDL where
// the surface's format is another.
void show_own_resolution(const look_rec& row, SDL_Surface* s)
{
    SDL_Surface* into = display.beam_pixels != nullptr ? display.beam_pixels : s;
    const bool lock = SDL_MUSTLOCK(into);
    if (lock && SDL_LockSurface(into) < 0) {
        return;
    }
    row.draw(finished_frame(), look_output{plane_of(into), display.view});
    if (lock) {
        SDL_UnlockSurface(into);
    }
    if (into != s) {
        SDL_BlitSurface(into, nullptr, s, nullptr);
    }
}

} // namespace

void show_display()
{
    SDL_Surface* s = display.surface;
    if (s == nullptr || screen == s) {
        SDL_Flip(screen);
        return;
    }
    const int shown = look_shown(s);
    if (shown != display.shown_look) {
        // A look of the surface's own resolution covers it whole: a look of the frame's
        // pixels paints its border afresh.
        display.shown_look = shown;
        display.border_shows = (s->flags & SDL_DOUBLEBUF) != 0 ? 2 : 1;
    }
    const look_rec& row = LOOKS[shown];
    if (row.own_resolution) {
        show_own_resolution(row, s);
        SDL_Flip(s);
        return;
    }
    const bool lock = SDL_MUSTLOCK(s);
    if (lock && SDL_LockSurface(s) < 0) {
        SDL_Flip(s);
        return;
    }
    if (display.border_shows > 0) {
        paint_borders(plane_of(s), display.view, SDL_MapRGB(s->format, 0, 0, 0));
        --display.border_shows;
    }
    const bool same = same_pixel_format(display.frame, s);
    if (same) {
        row.draw(finished_frame(), look_output{plane_of(s), display.view});
    }
    if (lock) {
        SDL_UnlockSurface(s);
    }
    if (!same) {
        SDL_Rect at{static_cast<Sint16>(display.view.x), static_cast<Sint16>(display.view.y), 0, 0};
        SDL_BlitSurface(display.frame, nullptr, s, &at);
    }
    SDL_Flip(s);
}

bool same_pixel_format(const SDL_Surface* frame, const SDL_Surface* display)
{
    const SDL_PixelFormat* a = frame->format;
    const SDL_PixelFormat* b = display->format;
    return a->BytesPerPixel >= 1 && a->BytesPerPixel <= 4 && a->BitsPerPixel == b->BitsPerPixel &&
           a->BytesPerPixel == b->BytesPerPixel && a->Rmask == b->Rmask && a->Gmask == b->Gmask &&
           a->Bmask == b->Bmask;
}

SDL_Surface* make_frame_surface(const SDL_Surface* display)
{
    const SDL_PixelFormat* f = display->format;
    SDL_Surface* frame = SDL_CreateRGBSurface(SDL_SWSURFACE, SCREEN_W, SCREEN_H, f->BitsPerPixel, f->Rmask,
                                              f->Gmask, f->Bmask, 0);
    if (frame != nullptr && f->palette != nullptr && frame->format->palette != nullptr) {
        SDL_SetPalette(frame, SDL_LOGPAL, f->palette->colors, 0, f->palette->ncolors);
    }
    return frame;
}

pixel_plane plane_of(SDL_Surface* s)
{
    return pixel_plane{static_cast<uint8_t*>(s->pixels), s->w, s->h, s->pitch, s->format->BytesPerPixel};
}
