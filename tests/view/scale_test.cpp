// The scaled showing: the fit to a desktop and to a display, STARSHARDS_SCALE, the frame's
// place, clicks mapped back into the frame, and the copy itself at every pixel size.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "pixels.h"
#include "view/scale.h"

namespace {

// Checks the whole-number scaling from the choice of a scale to the copied pixels. Tables of
// sizes, texts and points drive the functions that compute a scale, a place or a frame position.
// The copy is then run on real surfaces: draw_pattern() fills a frame, paint_borders and
// show_scaled work on the display through plane(), and diff_scaled() compares the whole display
// with what the view predicts. The ShowScaled fixture prepares both surfaces and fills the display
// with a marker colour, which shows what a call left untouched.
struct size_case {
    int w, h;
    int k;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// size_case.
void PrintTo(const size_case& c, std::ostream* os)
{
    *os << c.w << "x" << c.h;
}

std::string size_name(const testing::TestParamInfo<size_case>& info)
{
    // Test names take no minus sign, so {-5, 100} becomes minus5x100. Names must also be unique,
    // so a table can hold a size only once.
    const auto side = [](int v) { return v < 0 ? "minus" + std::to_string(-v) : std::to_string(v); };
    return side(info.param.w) + "x" + side(info.param.h);
}

// 320k and 240k within nine tenths of the desktop's width and height.
constexpr size_case DESKTOP_CASES[] = {
    {1920, 1080,  4},
    {1280, 1024,  3},
    { 640,  480,  1},
    { 320,  240,  1},
    {   0,    0,  1},
    {  -5,  100,  1},
    {1423, 1067,  4},  // 1280 <= 1280.7 and 960 <= 960.3
    {1422, 1080,  3},  // 1280 > 1279.8
    {1920, 1066,  3},  // 960 > 959.4
    {3840, 2160,  8},
    {2560, 1440,  5},
    { 800,  600,  2},
};

class DesktopScale : public testing::TestWithParam<size_case> {};

// For 1920 x 1080 the limits are 1728 and 972: 4 gives 1280 x 960 and fits, 5 would need 1200
// rows. Sizes with no room even for scale 1, zero and negative ones included, still expect 1.
TEST_P(DesktopScale, LeavesATenthOfTheDesktopFree)
{
    EXPECT_EQ(scale_for_desktop(GetParam().w, GetParam().h), GetParam().k);
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopScale, testing::ValuesIn(DESKTOP_CASES), size_name);

// Here the whole size counts, with no margin: 1920 x 1200 takes 5 exactly, and 1279 columns fall
// back to 3. The 18 shows that the limit of 16 on a typed scale does not hold for a fitted one.
constexpr size_case FIT_CASES[] = {
    { 320,  240,  1},
    { 319,  240,  1},
    { 200,  150,  1},
    {   0,    0,  1},
    { 640,  480,  2},
    { 639,  480,  1},
    { 640,  479,  1},
    {1280,  960,  4},
    {1279,  960,  3},
    {1920, 1080,  4},
    {1920, 1200,  5},
    {5120, 3840, 16},
    {7680, 4320, 18},
};

class FitScale : public testing::TestWithParam<size_case> {};

TEST_P(FitScale, IsTheLargestWholeScaleThatFits)
{
    EXPECT_EQ(scale_to_fit(GetParam().w, GetParam().h), GetParam().k);
}

INSTANTIATE_TEST_SUITE_P(Displays, FitScale, testing::ValuesIn(FIT_CASES), size_name);

// 0 means refused, which no valid scale can be mistaken for. Leading zeros pass; signs, spaces and
// trailing characters do not. The twenty digits exceed 64 bits, so a value that wraps round into
// the valid range would show.
TEST(ParseScale, TakesWholeNumbersFromOneToSixteen)
{
    const struct {
        const char* text;
        int k;
    } cases[] = {
        {"1", 1},  {"3", 3},   {"16", 16}, {"03", 3},  {"0016", 16},
        {"0", 0},  {"17", 0},  {"-1", 0},  {"+2", 0},  {" 3", 0},
        {"3 ", 0}, {"3x", 0},  {"2.5", 0}, {"abc", 0}, {"", 0},
        {"99999999999999999999", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_scale(c.text), c.k) << '"' << c.text << '"';
    }
    // std::getenv returns null for a variable that is not set, so null has to be accepted as no
    // scale.
    EXPECT_EQ(parse_scale(nullptr), 0);
}

struct place_case {
    int w, h;
    frame_view view;
};

TEST(PlaceFrame, CentresTheLargestScaleThatFits)
{
    // At 1000 x 700 the scale is 2, and the borders are (1000 - 640) / 2 = 180 and (700 - 480) / 2
    // = 110. An odd spare pixel goes to the right or bottom: 963 columns at scale 3 leave 3, of
    // which 1 is on the left. A display smaller than the frame gives negative offsets, (200 - 320)
    // / 2 = -60.
    const place_case cases[] = {
        { 320,  240, {1,   0,   0}},
        {1280,  960, {4,   0,   0}},
        {1920, 1080, {4, 320,  60}},
        {1000,  700, {2, 180, 110}},
        { 961,  721, {3,   0,   0}},
        { 963,  723, {3,   1,   1}},
        { 321,  241, {1,   0,   0}},
        // Smaller than the frame: its middle shows.
        { 200,  150, {1, -60, -45}},
    };
    for (const place_case& c : cases) {
        const frame_view v = place_frame(c.w, c.h);
        EXPECT_EQ(v.k, c.view.k) << c.w << "x" << c.h;
        EXPECT_EQ(v.x, c.view.x) << c.w << "x" << c.h;
        EXPECT_EQ(v.y, c.view.y) << c.w << "x" << c.h;
    }
}

TEST(DisplayToFrame, SubtractsTheBorderAndDividesByTheScale)
{
    // The place spans columns 320 to 1599 and rows 60 to 1019. Column 319 matters because (319 -
    // 320) / 4 truncates to 0, so a mapping that divides before checking the border would take it
    // for frame column 0.
    const frame_view view{4, 320, 60};  // 1920 x 1080
    const struct {
        int x, y;
        bool inside;
        int fx, fy;
    } cases[] = {
        { 320,   60, true,    0,   0},
        { 323,   63, true,    0,   0},
        { 324,   64, true,    1,   1},
        {1599, 1019, true,  319, 239},
        { 860,  780, true,  135, 180},  // the top-left corner of START
        {1063,  843, true,  185, 195},  // its bottom-right corner
        {1064,  843, true,  186, 195},
        { 319,  500, false,   0,   0},
        {1600,  500, false,   0,   0},
        { 500,   59, false,   0,   0},
        { 500, 1020, false,   0,   0},
        {   0,    0, false,   0,   0},
    };
    for (const auto& c : cases) {
        // -1 is no frame coordinate, so a result that was never stored shows. For points outside,
        // only the return value is checked.
        int fx = -1;
        int fy = -1;
        ASSERT_EQ(display_to_frame(view, c.x, c.y, fx, fy), c.inside) << c.x << "," << c.y;
        if (c.inside) {
            EXPECT_EQ(fx, c.fx) << c.x << "," << c.y;
            EXPECT_EQ(fy, c.fy) << c.x << "," << c.y;
        }
    }
}

TEST(DisplayToFrame, AtScaleOneOnTheFrameItselfIsTheSamePoint)
{
    const frame_view view = place_frame(SCREEN_W, SCREEN_H);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{185, 195}, std::pair{319, 239}}) {
        int fx = -1;
        int fy = -1;
        ASSERT_TRUE(display_to_frame(view, x, y, fx, fy));
        EXPECT_EQ(fx, x);
        EXPECT_EQ(fy, y);
    }
    int fx = 0;
    int fy = 0;
    // The first column and the first row past the frame are already outside.
    EXPECT_FALSE(display_to_frame(view, 320, 0, fx, fy));
    EXPECT_FALSE(display_to_frame(view, 0, 240, fx, fy));
}

// A surface's pixels as the scaler takes them.
pixel_plane plane(const SDL_Surface* s)
{
    // The plane points into the surface's own memory, so writes through it reach the surface,
    // which must outlive it.
    return {static_cast<uint8_t*>(s->pixels), s->w, s->h, s->pitch, s->format->BytesPerPixel};
}

// Stores a pixel value as read_pixel reads it back.
void write_pixel(SDL_Surface* s, int x, int y, uint32_t v)
{
    const int n = s->format->BytesPerPixel;
    // The pitch counts bytes and includes a row's padding, so it cannot be replaced by width times
    // pixel size.
    auto* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * n;
    switch (n) {
    case 1: *p = static_cast<uint8_t>(v); break;
    case 2: {
        // Narrowing first makes memcpy take the low 16 bits in either byte order.
        const auto v16 = static_cast<uint16_t>(v);
        std::memcpy(p, &v16, sizeof v16);
        break;
    }
    case 3:
        for (int i = 0; i < 3; ++i) {
            // No integer type is three bytes wide, so the bytes are placed singly: 0x112233 is
            // stored as 33 22 11 on a little-endian machine and as 11 22 33 on a big-endian one.
            const int shift = SDL_BYTEORDER == SDL_BIG_ENDIAN ? 16 - 8 * i : 8 * i;
            p[i] = static_cast<uint8_t>(v >> shift);
        }
        break;
    default: std::memcpy(p, &v, sizeof v); break;
    }
}

// A frame of pixels that differ from their neighbours on every side, so that a block
// shifted by one pixel or one row shows.
void draw_pattern(SDL_Surface* frame)
{
    const int bits = frame->format->BytesPerPixel * 8;
    // Shifting a 32-bit value by 32 is undefined, hence the separate case. The mask drops bits the
    // pixel cannot hold, 0xFF at 8 bits.
    const uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    for (int y = 0; y < SCREEN_H; ++y) {
        for (int x = 0; x < SCREEN_W; ++x) {
            // Both multipliers are odd, so one step in x or y flips the lowest bit; neighbours
            // differ even when only 8 bits remain. The unsigned products wrap by design of the
            // type.
            write_pixel(frame, x, y,
                        (static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u) & mask);
        }
    }
}

// Every display pixel: the frame's pixel of its block inside the frame's place, the
// given value outside it.
std::string diff_scaled(const SDL_Surface* display, const SDL_Surface* frame, const frame_view& v,
                        uint32_t outside)
{
    int wrong = 0;
    std::string first;
    for (int y = 0; y < display->h; ++y) {
        for (int x = 0; x < display->w; ++x) {
            const int dx = x - v.x;
            const int dy = y - v.y;
            // The range is tested before dividing, since a small negative dx / v.k would truncate
            // to 0. With v.x = -60 and scale 1, display column 0 expects frame column 60.
            const bool in = dx >= 0 && dy >= 0 && dx < SCREEN_W * v.k && dy < SCREEN_H * v.k;
            const uint32_t want = in ? read_pixel(frame, dx / v.k, dy / v.k) : outside;
            const uint32_t got = read_pixel(display, x, y);
            if (got != want) {
                // Every wrong pixel is counted but only the first is described, which keeps the
                // message short when a whole picture is shifted.
                if (wrong++ == 0) {
                    first = "at " + std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(got) +
                            " instead of " + std::to_string(want);
                }
            }
        }
    }
    return wrong == 0 ? "" : std::to_string(wrong) + " pixels wrong, first " + first;
}

struct show_case {
    int bytes;
    int w, h;
};

void PrintTo(const show_case& c, std::ostream* os)
{
    *os << c.bytes * 8 << " bits, " << c.w << "x" << c.h;
}

// GoogleTest makes a new fixture object for each test, so one test's painting never reaches the
// next.
class ShowScaled : public testing::TestWithParam<show_case> {
protected:
    void SetUp() override
    {
        display = make_surface(GetParam().bytes, GetParam().w, GetParam().h);
        ASSERT_NE(display, nullptr);
        const SDL_PixelFormat* f = display->format;
        // The frame takes the display's depth and masks, so raw pixel values can be copied and
        // compared without converting colours.
        frame = SDL_CreateRGBSurface(SDL_SWSURFACE, SCREEN_W, SCREEN_H, f->BitsPerPixel, f->Rmask, f->Gmask,
                                     f->Bmask, 0);
        ASSERT_NE(frame, nullptr);
        draw_pattern(frame);
        marker = map_color(display, BACKGROUND);
        fill(display, BACKGROUND);
        view = place_frame(display->w, display->h);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp; the pointers start as null, which
        // SDL_FreeSurface accepts.
        SDL_FreeSurface(frame);
        SDL_FreeSurface(display);
    }

    SDL_Surface* display = nullptr;
    SDL_Surface* frame = nullptr;
    uint32_t marker = 0;
    frame_view view{};
};

TEST_P(ShowScaled, EachFramePixelBecomesABlockAndTheBorderIsLeftAlone)
{
    // No borders are painted here, so the marker must survive everywhere outside the place.
    show_scaled(plane(frame), plane(display), view);
    EXPECT_EQ(diff_scaled(display, frame, view, marker), "");
}

TEST_P(ShowScaled, BordersArePaintedBlackAroundTheFrame)
{
    // The display starts full of the marker, so a gap between the black borders and the frame's
    // blocks would show as a wrong pixel.
    paint_borders(plane(display), view, map_color(display, {0, 0, 0}));
    show_scaled(plane(frame), plane(display), view);
    EXPECT_EQ(diff_scaled(display, frame, view, map_color(display, {0, 0, 0})), "");
}

TEST_P(ShowScaled, PaintingTheBordersLeavesTheFramesPlace)
{
    paint_borders(plane(display), view, map_color(display, {0, 0, 0}));
    const int k = view.k;
    // Nothing is copied after the painting, so the place must still hold the marker; the first
    // pixel of two opposite corner blocks is sampled. At 200 x 150 both corners lie off the
    // display and are skipped.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{SCREEN_W - 1, SCREEN_H - 1}}) {
        const int dx = view.x + x * k;
        const int dy = view.y + y * k;
        if (dx >= 0 && dy >= 0 && dx < display->w && dy < display->h) {
            EXPECT_EQ(read_pixel(display, dx, dy), marker) << dx << "," << dy;
        }
    }
}

// Widths whose rows end in padding at 8 and 24 bits, scales from 1 to 5, a display
// with borders on all four sides, and one smaller than the frame.
constexpr show_case SHOW_CASES[] = {
    {2,  320,  240}, {4,  320,  240},
    {2, 1280,  960}, {4, 1280,  960},
    {2, 1920, 1080}, {4, 1920, 1080},
    {1, 1001,  721}, {3, 1001,  721},
    {2,  963,  723}, {4,  963,  723},
    {1,  640,  480}, {3,  640,  480},
    {2, 1600, 1201}, {4, 1600, 1201},
    {1,  700,  500}, {2,  700,  500}, {3,  700,  500}, {4,  700,  500},
    {2,  200,  150}, {4,  200,  150},
};

INSTANTIATE_TEST_SUITE_P(Displays, ShowScaled, testing::ValuesIn(SHOW_CASES),
                         [](const testing::TestParamInfo<show_case>& info) {
                             // The depth is part of the name because the same size occurs at
                             // several depths, as in 16bits1280x960 and 32bits1280x960.
                             return std::to_string(info.param.bytes * 8) + "bits" + std::to_string(info.param.w) +
                                    "x" + std::to_string(info.param.h);
                         });

} // namespace
