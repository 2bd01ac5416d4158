// Test surfaces of every pixel size, pixel-exact comparisons and golden image files.
#include "pixels.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

// Makes test surfaces in four pixel sizes and compares them by stored pixel value, not by colour.
// An expected picture, whether given as rectangles, a second surface or an image's colours, first
// becomes a row-by-row vector of SCREEN_W * SCREEN_H values in the surface's own format, and
// diff_values then does the comparing. The PPM functions carry colours between a surface and a
// file. GfxTest owns two surfaces and points the global screen at one of them, so SetUp has to run
// before anything draws.
SDL_Surface* make_surface(int bytes_per_pixel, int w, int h)
{
    SDL_Surface* s = nullptr;
    switch (bytes_per_pixel) {
    case 1: {
        s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 8, 0, 0, 0, 0);
        SDL_Color palette[256];
        for (int i = 0; i < 256; ++i) {
            // The index is split 3-3-2 and each part stretched to 0..255. Index 3 gives (0, 0,
            // 255) and index 252 gives (255, 255, 0), so BACKGROUND and INK are exact palette
            // entries.
            palette[i].r = static_cast<Uint8>((i >> 5) * 255 / 7);
            palette[i].g = static_cast<Uint8>(((i >> 2) & 7) * 255 / 7);
            palette[i].b = static_cast<Uint8>((i & 3) * 255 / 3);
        }
        SDL_SetColors(s, palette, 0, 256);
        break;
    }
    case 2:
        s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, 0xF800, 0x07E0, 0x001F, 0);
        break;
    case 3:
        s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
        break;
    case 4:
        s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0);
        break;
    // Any other size leaves the surface null, which SetUp reports as a failed assertion.
    default:
        break;
    }
    return s;
}

uint32_t map_color(const SDL_Surface* s, rgb_color c)
{
    return SDL_MapRGB(s->format, c.r, c.g, c.b);
}

void fill(SDL_Surface* s, rgb_color c, int w, int h)
{
    // A negative width or height stands for the surface's own, each decided separately.
    w = w < 0 ? s->w : w;
    h = h < 0 ? s->h : h;
    SDL_Rect area = {0, 0, static_cast<Uint16>(w), static_cast<Uint16>(h)};
    SDL_FillRect(s, &area, map_color(s, c));
}

uint32_t read_pixel(const SDL_Surface* s, int x, int y)
{
    const int n = s->format->BytesPerPixel;
    // Rows are pitch bytes apart, which may be more than w * n because of padding. Nothing checks
    // x and y, so they must lie inside the surface.
    const auto* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * n;
    switch (n) {
    case 1:
        return p[0];
    case 2: {
        uint16_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    case 3:
        // In the order SDL itself reads a 3-byte pixel on this CPU.
        if (SDL_BYTEORDER == SDL_BIG_ENDIAN) {
            return (p[0] << 16) | (p[1] << 8) | p[2];
        }
        // With these masks BACKGROUND is stored as the bytes FF 00 00 here and reads back as
        // 0x0000FF.
        return p[0] | (p[1] << 8) | (p[2] << 16);
    default: {
        uint32_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    }
}

namespace {

// Limits the lines printed, not the mismatches counted.
constexpr int MAX_REPORTED = 12;

// A golden image's header; its colours follow, read and written straight as rgb_color.
constexpr char PPM_HEADER[] = "P6\n320 240\n255\n";
// Leaves out the terminating NUL, which must not reach the file: 15 bytes.
constexpr size_t PPM_HEADER_SIZE = sizeof PPM_HEADER - 1;
// Pixels are read and written as 3 raw bytes each, so padding in the struct would shift every
// colour after the first.
static_assert(sizeof(rgb_color) == 3);

// Needs a surface at least as large as the screen and SCREEN_W * SCREEN_H wanted values; pixel
// (10, 2) is compared with want[650].
std::string diff_values(const SDL_Surface* got, const std::vector<uint32_t>& want)
{
    std::ostringstream out;
    int mismatches = 0;
    for (int y = 0; y < SCREEN_H; ++y) {
        for (int x = 0; x < SCREEN_W; ++x) {
            const uint32_t g = read_pixel(got, x, y);
            const uint32_t w = want[y * SCREEN_W + x];
            if (g != w) {
                if (mismatches < MAX_REPORTED) {
                    out << "(" << x << ", " << y << "): 0x" << std::hex << g << " instead of 0x" << w
                        << std::dec << "\n";
                }
                ++mismatches;
            }
        }
    }
    // Beyond the screen area of a larger surface nothing may be stored at all.
    const uint32_t background = map_color(got, BACKGROUND);
    // The count runs on from the first loop, so both share the limit on printed lines. A surface
    // of exactly the screen's size has nothing to check here.
    for (int y = 0; y < got->h; ++y) {
        for (int x = 0; x < got->w; ++x) {
            if ((x >= SCREEN_W || y >= SCREEN_H) && read_pixel(got, x, y) != background) {
                if (mismatches < MAX_REPORTED) {
                    out << "(" << x << ", " << y << ") beyond the screen was written\n";
                }
                ++mismatches;
            }
        }
    }
    if (mismatches > MAX_REPORTED) {
        out << "... " << mismatches << " pixels differ in all\n";
    }
    return out.str();
}

// Nothing is clipped: an x2 of 320 would colour column 0 of the next row. Both corners are
// painted, so {0, 0, 1, 1} covers four pixels.
void paint(std::vector<uint32_t>& picture, const std::vector<rect>& rects, uint32_t value)
{
    for (const rect& r : rects) {
        for (int y = r.y1; y <= r.y2; ++y) {
            for (int x = r.x1; x <= r.x2; ++x) {
                picture[y * SCREEN_W + x] = value;
            }
        }
    }
}

} // namespace

std::string diff_picture(const SDL_Surface* s, rgb_color ink, const std::vector<rect>& colored,
                         const std::vector<rect>& black)
{
    std::vector<uint32_t> picture(SCREEN_W * SCREEN_H, map_color(s, BACKGROUND));
    paint(picture, black, map_color(s, {0, 0, 0}));
    paint(picture, colored, map_color(s, ink));
    return diff_values(s, picture);
}

// A mismatch does not end the loop; the trace tells which case it belongs to.
void check_pictures(SDL_Surface* s, const std::vector<picture_case>& cases)
{
    for (const picture_case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(s, BACKGROUND);
        c.draw();
        EXPECT_EQ(diff_picture(s, INK, c.colored, c.black), "");
    }
}

// Both surfaces need the same pixel format, since raw values are compared. Only the screen area of
// `want` is read.
std::string diff_surfaces(const SDL_Surface* got, const SDL_Surface* want)
{
    std::vector<uint32_t> picture(SCREEN_W * SCREEN_H);
    for (int y = 0; y < SCREEN_H; ++y) {
        for (int x = 0; x < SCREEN_W; ++x) {
            picture[y * SCREEN_W + x] = read_pixel(want, x, y);
        }
    }
    return diff_values(got, picture);
}

// The image must hold a full screen of colours, so a caller has to rule out the empty result of
// read_ppm first. On an 8-bit surface, colours that map to the same palette entry count as equal.
std::string diff_colors(const SDL_Surface* s, const std::vector<rgb_color>& image)
{
    std::vector<uint32_t> picture(SCREEN_W * SCREEN_H);
    for (size_t i = 0; i < picture.size(); ++i) {
        picture[i] = map_color(s, image[i]);
    }
    return diff_values(s, picture);
}

std::vector<rgb_color> read_ppm(const char* path)
{
    std::vector<rgb_color> image;
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        return image;
    }
    char header[PPM_HEADER_SIZE] = {};
    // The header must match byte for byte; a PPM with a comment or other spacing yields an empty
    // image, as does one with too few pixels.
    if (std::fread(header, 1, PPM_HEADER_SIZE, f) == PPM_HEADER_SIZE
        && std::memcmp(header, PPM_HEADER, PPM_HEADER_SIZE) == 0) {
        image.resize(SCREEN_W * SCREEN_H);
        if (std::fread(image.data(), 3, image.size(), f) != image.size()) {
            image.clear();
        }
    }
    std::fclose(f);
    return image;
}

bool write_ppm(const char* path, const SDL_Surface* s)
{
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr) {
        return false;
    }
    std::fputs(PPM_HEADER, f);
    for (int y = 0; y < SCREEN_H; ++y) {
        for (int x = 0; x < SCREEN_W; ++x) {
            rgb_color c;
            SDL_GetRGB(read_pixel(s, x, y), s->format, &c.r, &c.g, &c.b);
            std::fwrite(&c, 3, 1, f);
        }
    }
    return std::fclose(f) == 0;
}

// Only the exact value "1" turns writing on; "true" or "01" does not.
bool writing_golden()
{
    const char* write = std::getenv("STARSHARDS_WRITE_GOLDEN");
    return write != nullptr && std::strcmp(write, "1") == 0;
}

// The null checks come before the format is read and before clear() fills both surfaces.
void GfxTest::SetUp()
{
    drawn = make_surface(GetParam(), SURFACE_W, SURFACE_H);
    reference = make_surface(GetParam(), SURFACE_W, SURFACE_H);
    ASSERT_NE(drawn, nullptr);
    ASSERT_NE(reference, nullptr);
    ASSERT_EQ(drawn->format->BytesPerPixel, GetParam());
    clear();
    screen = drawn;
}

void GfxTest::TearDown()
{
    // Reset before the surfaces are freed, so that the global never points at freed memory.
    screen = nullptr;
    SDL_FreeSurface(drawn);
    SDL_FreeSurface(reference);
}

// Fills the margin beyond the screen too, which diff_values expects to find untouched.
void GfxTest::clear()
{
    fill(drawn, BACKGROUND);
    fill(reference, BACKGROUND);
}

std::string pixel_size_name(const ::testing::TestParamInfo<int>& info)
{
    return std::to_string(info.param) + "BytesPerPixel";
}
