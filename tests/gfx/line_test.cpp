// Pixels, vertical runs, segments, wrapped copies and thick lines, checked pixel by pixel.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "gfx/line.h"
#include "pixels.h"
#include "sdl12_compat.h"

namespace {

class LineTest : public GfxTest {};
INSTANTIATE_FOR_ALL_PIXEL_SIZES(LineTest);

TEST_P(LineTest, PutpixelStoresOnlyWithinTheFixedScreenBounds)
{
    struct pixel_case {
        int x, y;
        bool stored;
    };
    const pixel_case cases[] = {
        {  0,   0, true },
        {319, 239, true },
        {319,   0, true },
        {  0, 239, true },
        {320,   0, false},
        {  0, 240, false},
        { -1,   5, false},
        {  5,  -1, false},
    };
    const uint32_t ink = map_color(drawn, INK);
    for (const pixel_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        fill(drawn, BACKGROUND);
        putpixel(drawn, c.x, c.y, ink);
        if (c.stored) {
            EXPECT_EQ(diff_picture(drawn, INK, {{c.x, c.y, c.x, c.y}}, {}), "");
        } else {
            EXPECT_EQ(diff_picture(drawn, INK, {}, {}), "");
        }
    }
}

TEST_P(LineTest, PutpixelStoresTheLowBytesOfTheValueAndNothingBeside)
{
    // Expected bytes at the pixel's address, lowest address first: one byte,
    // one 16-bit word, three bytes in SDL's order for the CPU (on a little-endian
    // one, the handheld's, lowest byte first), one 32-bit word.
    const uint32_t value = 0x89ABCDEF;
    const int n = GetParam();
    uint8_t want[4];
    switch (n) {
    case 1: want[0] = 0xEF; break;
    case 2: { const uint16_t w = 0xCDEF; std::memcpy(want, &w, 2); break; }
    case 3:
        want[0] = SDL_BYTEORDER == SDL_BIG_ENDIAN ? 0xAB : 0xEF;
        want[1] = 0xCD;
        want[2] = SDL_BYTEORDER == SDL_BIG_ENDIAN ? 0xEF : 0xAB;
        break;
    default: std::memcpy(want, &value, 4); break;
    }
    std::memset(drawn->pixels, 0x5A, drawn->pitch * drawn->h);
    putpixel(drawn, 7, 3, value);

    const auto* row = static_cast<const uint8_t*>(drawn->pixels) + 3 * drawn->pitch;
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(row[7 * n + i], want[i]) << "byte " << i;
    }
    EXPECT_EQ(row[7 * n - 1], 0x5A) << "the byte before the pixel";
    EXPECT_EQ(row[8 * n], 0x5A) << "the byte after the pixel";
}

TEST_P(LineTest, DrawvertlineColoursTheColumnAndShadowsItDownRight)
{
    check_pictures(drawn, {
        {"upwards run",        [] { drawvertline(10, 7, INK, 3); },     {{10, 3, 10, 7}},     {{11, 4, 11, 8}}},
        {"downwards run",      [] { drawvertline(10, 3, INK, 7); },     {{10, 3, 10, 7}},     {{11, 4, 11, 8}}},
        {"one pixel",          [] { drawvertline(10, 3, INK, 3); },     {{10, 3, 10, 3}},     {{11, 4, 11, 4}}},
        {"last column",        [] { drawvertline(319, 237, INK, 239); }, {{319, 237, 319, 239}}, {}},
        {"last column, short run", [] { drawvertline(319, 10, INK, 20); }, {{319, 10, 319, 20}}, {}},
        {"next to last column", [] { drawvertline(318, 230, INK, 239); }, {{318, 230, 318, 239}}, {{319, 231, 319, 239}}},
        {"bottom rows",        [] { drawvertline(5, 239, INK, 238); },  {{5, 238, 5, 239}},   {{6, 239, 6, 239}}},
        {"left of the screen", [] { drawvertline(-1, 3, INK, 5); },     {},                   {{0, 4, 0, 6}}},
        {"above the screen",   [] { drawvertline(5, -3, INK, 1); },     {{5, 0, 5, 1}},       {{6, 0, 6, 2}}},
        {"far off the screen", [] { drawvertline(400, 10, INK, 20); },  {},                   {}},
        {"two columns left",   [] { drawvertline(-2, 0, INK, 5); },     {},                   {}},
    });
}

TEST_P(LineTest, SdlDrawlineDrawsOneRunPerColumnAndLeavesOutTheLastColumn)
{
    check_pictures(drawn, {
        {"rightwards",        [] { sdl_drawline(10, 10, INK, 13, 10); }, {{10, 10, 12, 10}}, {{11, 11, 13, 11}}},
        {"leftwards",         [] { sdl_drawline(13, 10, INK, 10, 10); }, {{11, 10, 13, 10}}, {{12, 11, 14, 11}}},
        {"a point",           [] { sdl_drawline(5, 5, INK, 5, 5); },     {{5, 5, 5, 5}},     {{6, 6, 6, 6}}},
        {"vertical",          [] { sdl_drawline(10, 20, INK, 10, 15); }, {{10, 15, 10, 20}}, {{11, 16, 11, 21}}},
        // Each run's colour covers the shadow of the run before it.
        {"diagonal",          [] { sdl_drawline(0, 0, INK, 4, 4); },
         {{0, 0, 0, 1}, {1, 1, 1, 2}, {2, 2, 2, 3}, {3, 3, 3, 4}}, {{4, 4, 4, 5}}},
        // The last run reaches the end row: (3, 1) gets no run, (2, 1) does.
        {"shallow slope",     [] { sdl_drawline(0, 0, INK, 3, 1); },
         {{0, 0, 2, 0}, {2, 1, 2, 1}}, {{1, 1, 1, 1}, {3, 1, 3, 2}}},
        // Going up and left, the second run's shadow blackens the first run's lower end.
        {"steep, up and left", [] { sdl_drawline(12, 10, INK, 10, 0); },
         {{12, 7, 12, 10}, {11, 0, 11, 5}}, {{13, 6, 13, 11}, {12, 1, 12, 6}}},
        {"last column, whole height", [] { sdl_drawline(319, 0, INK, 319, 239); }, {{319, 0, 319, 239}}, {}},
        {"last row, whole width",     [] { sdl_drawline(0, 239, INK, 319, 239); }, {{0, 239, 318, 239}}, {}},
    });
}

TEST_P(LineTest, SdlDrawlineDropsASegmentWithAnEndPointOffTheScreen)
{
    check_pictures(drawn, {
        {"x2 = 320",        [] { sdl_drawline(0, 0, INK, 320, 0); },       {}, {}},
        {"x1 = -1",         [] { sdl_drawline(-1, 0, INK, 10, 0); },       {}, {}},
        {"y1 = -1",         [] { sdl_drawline(0, -1, INK, 10, 5); },       {}, {}},
        {"vertical to 240", [] { sdl_drawline(10, 5, INK, 10, 240); },     {}, {}},
        {"corner to 320",   [] { sdl_drawline(319, 239, INK, 320, 239); }, {}, {}},
        {"both off",        [] { sdl_drawline(-5, -5, INK, -1, -1); },     {}, {}},
    });
}

// The slope and intercept are single-precision floats and the product is
// rounded before the sum. In double precision, or with a fused multiply-add
// in the intercept or in the row, these segments come out different.
TEST_P(LineTest, SdlDrawlineRoundsInSinglePrecisionWithoutFusedMultiplyAdd)
{
    // (5, 6) to (2, 5): m = 1/3 in float, b = 6 - 5 m; the row at x = 2 is
    // 4.9999995 and truncates to 4, at x = 5 it is exactly 6.
    const float m = 1.0f / 3.0f;
    const float b = 6.0f - 5.0f * m;
    const float at_2 = 2.0f * m;
    EXPECT_EQ(static_cast<int>(at_2 + b), 4);
    EXPECT_EQ(static_cast<int>(2.0 * (1.0 / 3.0) + (6.0 - 5.0 * (1.0 / 3.0))), 5) << "double precision";
    EXPECT_EQ(static_cast<int>(at_2 + std::fmaf(-5.0f, m, 6.0f)), 5) << "fused intercept";
    EXPECT_EQ(static_cast<int>(std::fmaf(5.0f, m, b)), 5) << "fused row";

    check_pictures(drawn, {
        // Leftwards, each run's shadow falls on the previous run's lower end.
        {"ends a row high", [] { sdl_drawline(5, 6, INK, 2, 5); },
         {{5, 5, 5, 5}, {3, 4, 3, 5}},
         {{6, 6, 6, 7}, {5, 6, 5, 6}, {4, 5, 4, 6}}},
        // m = 1.8f: the row at x = 6 is 8.999999, so the line stops at row 8.
        {"stops one row short", [] { sdl_drawline(1, 0, INK, 6, 9); },
         {{1, 0, 1, 1}, {2, 1, 2, 3}, {3, 3, 3, 5}, {4, 5, 4, 7}, {5, 7, 5, 8}},
         {{3, 2, 3, 2}, {4, 4, 4, 4}, {5, 6, 5, 6}, {6, 8, 6, 9}}},
        // m = -1/3: the start row comes out as 1.9999999, so the first end
        // point itself stays blank.
        {"misses its first end point", [] { sdl_drawline(1, 2, INK, 4, 1); },
         {{1, 1, 3, 1}, {3, 0, 3, 0}},
         {{2, 2, 3, 2}, {4, 1, 4, 2}}},
    });
}

TEST_P(LineTest, DrawLineAddsOnlyCopiesThatLieWhollyOnTheScreen)
{
    struct line {
        int x1, y1, x2, y2;
    };
    struct wrap_case {
        const char* name;
        line drawn;
        std::vector<line> same_as;  // sdl_drawline calls giving the same picture
    };
    const wrap_case cases[] = {
        {"on the screen",            {10, 10, 20, 15},    {{10, 10, 20, 15}}},
        {"beyond the left edge",     {-20, 50, -10, 60},  {{300, 50, 310, 60}}},
        {"beyond the right edge",    {330, 10, 340, 20},  {{10, 10, 20, 20}}},
        {"above the top",            {10, -20, 20, -10},  {{10, 220, 20, 230}}},
        {"below the bottom",         {10, 250, 20, 260},  {{10, 10, 20, 20}}},
        {"one width to the left",    {-320, 10, -1, 10},  {{0, 10, 319, 10}}},
        {"one width to the right",   {320, 0, 639, 239},  {{0, 0, 319, 239}}},
        {"one height above",         {100, -240, 110, -1}, {{100, 0, 110, 239}}},
        {"crossing the right edge",  {310, 50, 330, 50},  {}},
        {"crossing the bottom edge", {0, 239, 0, 240},    {}},
        {"more than a width left",   {-321, 10, -1, 10},  {}},
        // No copy is shifted both ways.
        {"beyond the top-left corner", {-5, -5, -1, -1},  {}},
        {"beyond the bottom-left corner", {-10, 250, -5, 260}, {}},
    };
    for (const wrap_case& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        draw_line(c.drawn.x1, c.drawn.y1, INK, c.drawn.x2, c.drawn.y2);
        draw_reference([&] {
            for (const line& l : c.same_as) {
                sdl_drawline(l.x1, l.y1, INK, l.x2, l.y2);
            }
        });
        EXPECT_EQ(diff_surfaces(drawn, reference), "");
    }
}

TEST_P(LineTest, DrawLineAndThickLinePixels)
{
    check_pictures(drawn, {
        {"wrapped from the left", [] { draw_line(-4, 50, INK, -1, 53); },
         {{316, 50, 316, 51}, {317, 51, 317, 52}, {318, 52, 318, 53}}, {{319, 53, 319, 54}}},
        // The second copy covers the first one's shadow.
        {"thick horizontal", [] { draw_thick_line(10, 50, INK, 20, 50); },
         {{10, 50, 19, 50}, {11, 51, 20, 51}}, {{12, 52, 21, 52}}},
        {"thick vertical", [] { draw_thick_line(30, 10, INK, 30, 14); },
         {{30, 10, 30, 14}, {31, 11, 31, 15}}, {{32, 12, 32, 16}}},
        // The wrapped first copy shows; the second, (-10, 51) to (0, 51), crosses the edge.
        {"thick, second copy crossing", [] { draw_thick_line(-11, 50, INK, -1, 50); },
         {{309, 50, 318, 50}}, {{310, 51, 319, 51}}},
    });
}

// The line routines word for word: both values mapped for every pixel, every
// pixel through putpixel.
void literal_vertline(int x, int y1, rgb_color c, int y2)
{
    const int top = std::min(y1, y2);
    const int bottom = std::max(y1, y2);
    for (int y = top; y <= bottom; ++y) {
        putpixel(screen, x + 1, y + 1, SDL_MapRGB(screen->format, 0, 0, 0));
        putpixel(screen, x, y, SDL_MapRGB(screen->format, c.r, c.g, c.b));
    }
}

void literal_drawline(int x1, int y1, rgb_color c, int x2, int y2)
{
    if (x1 < 0 || x1 > 319 || y1 < 0 || y1 > 239 || x2 < 0 || x2 > 319 || y2 < 0 || y2 > 239) {
        return;
    }
    if (x1 == x2) {
        literal_vertline(x1, y1, c, y2);
        return;
    }
    const float m = float(y2 - y1) / float(x2 - x1);
    const float b = float(y1) - float(x1) * m;
    const int step = x2 > x1 ? 1 : -1;
    for (int x = x1; x != x2; x += step) {
        literal_vertline(x, static_cast<int>(float(x) * m + b), c, static_cast<int>(float(x + step) * m + b));
    }
}

void literal_draw_line(int x1, int y1, rgb_color c, int x2, int y2)
{
    literal_drawline(x1, y1, c, x2, y2);
    if (x1 < 0 || x2 < 0) {
        literal_drawline(x1 + 320, y1, c, x2 + 320, y2);
    } else if (x1 >= 320 || x2 >= 320) {
        literal_drawline(x1 - 320, y1, c, x2 - 320, y2);
    }
    if (y1 < 0 || y2 < 0) {
        literal_drawline(x1, y1 + 240, c, x2, y2 + 240);
    } else if (y1 >= 240 || y2 >= 240) {
        literal_drawline(x1, y1 - 240, c, x2, y2 - 240);
    }
}

TEST_P(LineTest, ManySegmentsMatchThePerPixelRoutineExactly)
{
    // Overlapping segments of every direction and length, on the screen, along
    // its edges and beyond them, in random colours; later ones overwrite earlier ones.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> across(-40, 359);
    std::uniform_int_distribution<int> down(-40, 279);
    std::uniform_int_distribution<int> near(-12, 12);
    std::uniform_int_distribution<int> component(0, 255);
    std::uniform_int_distribution<int> pick(0, 3);
    const int edge_columns[] = {0, 1, 318, 319};
    const int edge_rows[] = {0, 1, 238, 239};
    for (int i = 0; i < 3000; ++i) {
        int x1 = across(random);
        int y1 = down(random);
        // Mostly short segments, as outlines and text are made of, some long.
        const bool is_short = i % 4 != 0;
        int x2 = is_short ? x1 + near(random) : across(random);
        int y2 = is_short ? y1 + near(random) : down(random);
        switch (i % 8) {
        case 1: x1 = edge_columns[pick(random)]; break;
        case 2: x2 = edge_columns[pick(random)]; break;
        case 3: y1 = edge_rows[pick(random)]; break;
        case 5: y2 = edge_rows[pick(random)]; break;
        case 6: x1 = x2 = edge_columns[pick(random)]; break;
        case 7: y1 = y2 = edge_rows[pick(random)]; break;
        default: break;
        }
        const rgb_color c = mkcolor(component(random), component(random), component(random));
        if (i % 10 == 0) {
            draw_thick_line(x1, y1, c, x2, y2);
            draw_reference([&] {
                literal_draw_line(x1, y1, c, x2, y2);
                literal_draw_line(x1 + 1, y1 + 1, c, x2 + 1, y2 + 1);
            });
        } else {
            draw_line(x1, y1, c, x2, y2);
            draw_reference([&] { literal_draw_line(x1, y1, c, x2, y2); });
        }
    }
    EXPECT_EQ(diff_surfaces(drawn, reference), "");
}

TEST_P(LineTest, SegmentsOfWholeRowsPerColumnMatchThePerPixelRoutineExactly)
{
    // Every slope of a whole number of rows per column, each column width in both
    // directions, up and down, placed against the edges in turn: the rows come from
    // integer steps there, and must be those of the float formula.
    int drawn_since_check = 0;
    for (int width = 1; width <= 319; ++width) {
        for (int rows = -(239 / width); rows <= 239 / width; ++rows) {
            for (const int dir : {1, -1}) {
                const int height = rows * width;
                const int left = (width * 7 + rows + 239) % (320 - width);
                const int top = (width + 3 * (rows + 239)) % (240 - std::abs(height));
                const int x1 = dir > 0 ? left : left + width;
                const int y1 = (height >= 0) == (dir > 0) ? top : top + std::abs(height);
                const int x2 = x1 + dir * width;
                const int y2 = y1 + dir * height;
                // Both ends on the screen, or the segment would draw nothing at all.
                ASSERT_TRUE(std::min({x1, x2, y1, y2}) >= 0 && std::max(x1, x2) <= 319 && std::max(y1, y2) <= 239)
                    << "(" << x1 << ", " << y1 << ") to (" << x2 << ", " << y2 << ")";
                draw_line(x1, y1, INK, x2, y2);
                draw_reference([&] { literal_draw_line(x1, y1, INK, x2, y2); });
                // Checked in small batches, so that later lines hide no fault.
                if (++drawn_since_check == 20) {
                    ASSERT_EQ(diff_surfaces(drawn, reference), "")
                        << "the batch ending with (" << x1 << ", " << y1 << ") to (" << x2 << ", " << y2 << ")";
                    clear();
                    drawn_since_check = 0;
                }
            }
        }
    }
    EXPECT_EQ(diff_surfaces(drawn, reference), "");
}

TEST_P(LineTest, SegmentsEndingOnTheRowsAndColumnsNextToTheEdgesMatchThePerPixelRoutine)
{
    // Fans of segments from the corners of the area in which a segment's pixels
    // need no tests (rows up to 238, columns up to 318) to every third point of its
    // far sides, both ways round, and the same one row and one column further out,
    // where they do; each segment checked on its own. Float rows can come out one
    // row above an end row, so row 0 is in the fans as well.
    struct fan {
        int x, y;
        bool along_rows;  // the far ends run along a row rather than a column
        int far;          // that row or column
    };
    const fan fans[] = {
        {  0,   0, true,  238},
        {318,   0, true,  238},
        {  0, 238, true,    0},
        {318, 238, true,    0},
        {  0,   0, false, 318},
        {  0, 238, false, 318},
        {319,   0, true,  238},
        {319, 238, true,    0},
        {  0,   0, false, 319},
        {  0, 239, true,    0},
        {318, 239, true,    0},
    };
    for (const fan& f : fans) {
        const int points = f.along_rows ? 320 : 240;
        for (int i = 0; i < points; i += 3) {
            const int x2 = f.along_rows ? i : f.far;
            const int y2 = f.along_rows ? f.far : i;
            for (const bool reversed : {false, true}) {
                const int ax = reversed ? x2 : f.x;
                const int ay = reversed ? y2 : f.y;
                const int bx = reversed ? f.x : x2;
                const int by = reversed ? f.y : y2;
                draw_line(ax, ay, INK, bx, by);
                draw_reference([&] { literal_draw_line(ax, ay, INK, bx, by); });
                ASSERT_EQ(diff_surfaces(drawn, reference), "")
                    << "(" << ax << ", " << ay << ") to (" << bx << ", " << by << ")";
                clear();
            }
        }
    }
}

TEST_P(LineTest, LinesStoreThePixelValuesOfTheScreensFormat)
{
    // Two colours that differ in every component, each pixel compared with
    // SDL's own mapping for this surface.
    const rgb_color colours[] = {{200, 40, 90}, {17, 230, 128}};
    for (const rgb_color col : colours) {
        fill(drawn, BACKGROUND);
        draw_line(40, 40, col, 44, 40);
        EXPECT_EQ(diff_picture(drawn, col, {{40, 40, 43, 40}}, {{41, 41, 44, 41}}), "");
    }
}

// What the lines store shows as what SDL's own fill stores for the colour once
// SDL converts both for a display of another format (here 32 bits).
TEST_P(LineTest, SdlShowsTheColoursTheLinesStoreAsItsOwn)
{
    const rgb_color colours[] = {{255, 0, 0}, {0, 0, 255}, {200, 40, 90}, {17, 230, 128}};
    for (int i = 0; i < 4; ++i) {
        const int x = 20 + 10 * i;
        draw_line(x, 30, colours[i], x + 5, 30);
        draw_reference([&] {
            SDL_Rect run = {static_cast<Sint16>(x + 1), 31, 5, 1};
            SDL_FillRect(reference, &run, map_color(reference, {0, 0, 0}));
            run = {static_cast<Sint16>(x), 30, 5, 1};
            SDL_FillRect(reference, &run, map_color(reference, colours[i]));
        });
    }
    // The screen area only: what lies beyond it has kept the background.
    SDL_Surface* shown = make_surface(4);
    SDL_Surface* shown_reference = make_surface(4);
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(shown_reference, nullptr);
    SDL_BlitSurface(drawn, nullptr, shown, nullptr);
    SDL_BlitSurface(reference, nullptr, shown_reference, nullptr);
    EXPECT_EQ(diff_surfaces(shown, shown_reference), "");
    SDL_FreeSurface(shown);
    SDL_FreeSurface(shown_reference);
}

TEST(LockScreen, LocksOnlyASurfaceThatMustBeLocked)
{
    SDL_Surface* plain = make_surface(2);
    SDL_Surface* rle = make_surface(2);
    SDL_Surface* target = make_surface(2);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(rle, nullptr);
    ASSERT_NE(target, nullptr);

    screen = plain;
    ASSERT_FALSE(SDL_MUSTLOCK(screen));
    lock_screen();
    EXPECT_EQ(plain->locked, 0u);
    unlock_screen();
    EXPECT_EQ(plain->locked, 0u);

    // A run-length encoded surface keeps its pixels packed until it is locked;
    // SDL 1.2 on SDL 2 keeps them unpacked, and has no surface that must be locked.
    SDL_SetColorKey(rle, SDL_SRCCOLORKEY | SDL_RLEACCEL, 0);
    SDL_BlitSurface(rle, nullptr, target, nullptr);
    screen = rle;
    if (on_sdl12_compat()) {
        EXPECT_FALSE(SDL_MUSTLOCK(screen));
        screen = nullptr;
        SDL_FreeSurface(plain);
        SDL_FreeSurface(rle);
        SDL_FreeSurface(target);
        GTEST_SKIP() << "SDL 1.2 on SDL 2 offers no surface that must be locked";
    }
    ASSERT_TRUE(SDL_MUSTLOCK(screen));
    lock_screen();
    // Unlocked, its pixels are not there to be drawn on.
    ASSERT_EQ(rle->locked, 1u);
    ASSERT_NE(rle->pixels, nullptr);
    fill(rle, BACKGROUND);
    draw_line(10, 10, INK, 12, 10);
    unlock_screen();
    EXPECT_EQ(rle->locked, 0u);

    SDL_LockSurface(rle);
    EXPECT_EQ(diff_picture(rle, INK, {{10, 10, 11, 10}}, {{11, 11, 12, 11}}), "");
    SDL_UnlockSurface(rle);

    screen = nullptr;
    SDL_FreeSurface(plain);
    SDL_FreeSurface(rle);
    SDL_FreeSurface(target);
}

} // namespace
