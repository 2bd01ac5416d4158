// Pictures of frames for the end-to-end helpers.
#include "frames.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gfx/screen.h"
#include "shell/data_paths.h"

// Gets frames and screenshots into one form, rows of 8-bit RGB triples without padding, so that
// they can be saved, loaded and compared whatever the surface's depth. open_game_surface comes
// first: it fills the globals screen and bkgd that the helpers draw on and count against. Surfaces
// become pictures through raw_pixel, and PPM files through read_ppm. Both comparisons map a shot
// pixel back to a frame pixel by the view's offset and scale, and leave the verdict on each pair
// to same_pixel.
bool open_game_surface(int depth)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return false;
    }
    screen = SDL_SetVideoMode(SCREEN_W, SCREEN_H, depth, SDL_SWSURFACE);
    // A surface of another depth is refused too, because the precision of later comparisons comes
    // from its format.
    if (screen == nullptr || screen->format->BitsPerPixel != depth) {
        std::fprintf(stderr, "no %d-bit surface: %s\n", depth, SDL_GetError());
        return false;
    }
    SDL_Surface* loaded = SDL_LoadBMP(BACKGROUND_PATH);
    // The conversion needs the video mode set above. It gives bkgd the screen's own pixel format,
    // which lets count_drawn compare raw values.
    bkgd = loaded != nullptr ? SDL_DisplayFormat(loaded) : nullptr;
    if (bkgd == nullptr) {
        std::fprintf(stderr, "%s: %s\n", BACKGROUND_PATH, SDL_GetError());
        return false;
    }
    SDL_FreeSurface(loaded);
    return true;
}

// Rows are pitch bytes apart, which can be more than the width needs: at 16 bits with a pitch of
// 640, (3, 2) is at byte 2 * 640 + 3 * 2 = 1286. The caller locks the surface and keeps x and y
// inside it.
Uint32 raw_pixel(const SDL_Surface* s, int x, int y)
{
    const auto* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
    switch (s->format->BytesPerPixel) {
    case 1: return *p;
    case 2: return *reinterpret_cast<const Uint16*>(p);
    // No integer type is three bytes wide, so the value is built lowest byte first: 0x11, 0x22,
    // 0x33 give 0x332211.
    case 3: return Uint32(p[0]) | Uint32(p[1]) << 8 | Uint32(p[2]) << 16;
    default: return *reinterpret_cast<const Uint32*>(p);
    }
}

picture surface_picture(SDL_Surface* s)
{
    picture pic{s->w, s->h, std::vector<unsigned char>(std::size_t(s->w) * std::size_t(s->h) * 3)};
    SDL_LockSurface(s);
    std::size_t at = 0;
    for (int y = 0; y < s->h; ++y) {
        for (int x = 0; x < s->w; ++x) {
            // SDL_GetRGB undoes the packing or looks up the palette, so every depth ends as three
            // 8-bit components.
            SDL_GetRGB(raw_pixel(s, x, y), s->format, &pic.rgb[at], &pic.rgb[at + 1], &pic.rgb[at + 2]);
            at += 3;
        }
    }
    SDL_UnlockSurface(s);
    return pic;
}

bool write_ppm(const char* path, const picture& pic)
{
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) {
        std::perror(path);
        return false;
    }
    std::fprintf(f, "P6\n%d %d\n255\n", pic.w, pic.h);
    const bool ok = std::fwrite(pic.rgb.data(), 1, pic.rgb.size(), f) == pic.rgb.size();
    // fclose stands first so that the file is closed even after a short write; it can also fail
    // itself, when the last buffered bytes cannot be written.
    return std::fclose(f) == 0 && ok;
}

namespace {

// One number of a PPM header, skipping blanks and comments.
bool read_header_number(std::FILE* f, int& value)
{
    int c = std::fgetc(f);
    while (c == '#' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        // The comment is read up to its newline, and the read below fetches what follows. At end
        // of file that read gives EOF again, which ends the outer loop and fails the digit test.
        if (c == '#') {
            while (c != '\n' && c != EOF) {
                c = std::fgetc(f);
            }
        }
        c = std::fgetc(f);
    }
    if (c < '0' || c > '9') {
        return false;
    }
    value = 0;
    while (c >= '0' && c <= '9') {
        value = value * 10 + (c - '0');
        c = std::fgetc(f);
    }
    return true;  // the one blank after the last number is consumed here
}

// Bytes are in R, G, B order, as are the losses. With a loss of 3, 64 and 71 both become 8 and
// match in_format, while 72 becomes 9 and does not. For near_565, red 100 and 108 become 12 and 13
// and pass, but 100 and 116 become 12 and 14 and fail. fmt is read only for in_format.
bool same_pixel(const unsigned char* a, const unsigned char* b, match how, const SDL_PixelFormat* fmt)
{
    switch (how) {
    case match::exact:
        return std::memcmp(a, b, 3) == 0;
    case match::in_format: {
        const int loss[3] = {fmt->Rloss, fmt->Gloss, fmt->Bloss};
        for (std::size_t c = 0; c < 3; ++c) {
            if ((a[c] >> loss[c]) != (b[c] >> loss[c])) {
                return false;
            }
        }
        return true;
    }
    case match::near_565: {
        const int loss[3] = {3, 2, 3};
        for (std::size_t c = 0; c < 3; ++c) {
            if (std::abs((a[c] >> loss[c]) - (b[c] >> loss[c])) > 1) {
                return false;
            }
        }
        return true;
    }
    }
    return false;
}

} // namespace

bool read_ppm(const char* path, picture& pic)
{
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        std::perror(path);
        return false;
    }
    int maxval = 0;
    // The && chain fixes the reading order and stops at the first part that is wrong. On failure
    // pic may already hold a new width or height, so its content is not to be used.
    const bool header_ok = std::fgetc(f) == 'P' && std::fgetc(f) == '6' &&
                           read_header_number(f, pic.w) && read_header_number(f, pic.h) &&
                           read_header_number(f, maxval) && maxval == 255;
    if (header_ok) {
        pic.rgb.resize(std::size_t(pic.w) * std::size_t(pic.h) * 3);
    }
    const bool ok = header_ok && std::fread(pic.rgb.data(), 1, pic.rgb.size(), f) == pic.rgb.size();
    std::fclose(f);
    if (!ok) {
        std::fprintf(stderr, "%s: not an 8-bit binary PPM\n", path);
    }
    return ok;
}

// The far edges may touch: a 320x240 frame at k = 2 from (0, 0) fills a 640x480 shot exactly, and
// from (1, 0) it no longer fits.
bool view_fits(const picture& frame, const picture& shot, const frame_view& v)
{
    return v.x >= 0 && v.y >= 0 && v.x + frame.w * v.k <= shot.w && v.y + frame.h * v.k <= shot.h;
}

comparison compare_shot(const picture& frame, const picture& shot, const frame_view& v, match how,
                        const SDL_PixelFormat* fmt)
{
    comparison c;
    const unsigned char black[3] = {0, 0, 0};
    for (int y = 0; y < shot.h; ++y) {
        for (int x = 0; x < shot.w; ++x) {
            const unsigned char* got = &shot.rgb[(std::size_t(y) * std::size_t(shot.w) + std::size_t(x)) * 3];
            const int dx = x - v.x;
            const int dy = y - v.y;
            // The signs are tested before the division below, which rounds toward zero: at k = 2 a
            // dx of -1 would give column 0 and pass for part of the frame.
            if (dx >= 0 && dy >= 0 && dx < frame.w * v.k && dy < frame.h * v.k) {
                // Each block of k x k shot pixels leads to one frame pixel: with v.x = 10 and k =
                // 2, x = 15 gives dx = 5 and column 2.
                const std::size_t at = std::size_t(dy / v.k) * std::size_t(frame.w) + std::size_t(dx / v.k);
                c.differ += same_pixel(&frame.rgb[at * 3], got, how, fmt) ? 0 : 1;
            } else {
                // Black is judged by the same rule as the frame, so under in_format with a loss of
                // 3 a component of 7 still counts as black.
                c.border_lit += same_pixel(black, got, how, fmt) ? 0 : 1;
            }
        }
    }
    return c;
}

// Walks the view instead of the whole shot and stops at the first mismatch, which keeps it cheap
// when many frames are tried against a shot. The indexes into the shot are not checked, so
// view_fits must have held first.
bool shows_frame(const picture& frame, const picture& shot, const frame_view& v, match how,
                 const SDL_PixelFormat* fmt)
{
    for (int dy = 0; dy < frame.h * v.k; ++dy) {
        for (int dx = 0; dx < frame.w * v.k; ++dx) {
            const std::size_t at = std::size_t(dy / v.k) * std::size_t(frame.w) + std::size_t(dx / v.k);
            const std::size_t got = std::size_t(v.y + dy) * std::size_t(shot.w) + std::size_t(v.x + dx);
            if (!same_pixel(&frame.rgb[at * 3], &shot.rgb[got * 3], how, fmt)) {
                return false;
            }
        }
    }
    return true;
}

long count_drawn(SDL_Surface* frame, SDL_Surface* background)
{
    long drawn = 0;
    SDL_LockSurface(frame);
    SDL_LockSurface(background);
    for (int y = 0; y < frame->h; ++y) {
        for (int x = 0; x < frame->w; ++x) {
            // Raw values are compared without conversion, so both surfaces need the same format,
            // and the background must be at least as large as the frame. Each difference adds 1.
            drawn += raw_pixel(frame, x, y) != raw_pixel(background, x, y);
        }
    }
    SDL_UnlockSurface(background);
    SDL_UnlockSurface(frame);
    return drawn;
}
