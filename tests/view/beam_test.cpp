// The beam look: the shape of one beam, corners, where the beams stand against the pixel
// look, the background, the frame's place, and the same bytes every time.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "beam_pictures.h"
#include "gfx/line.h"
#include "gfx/screen.h"
#include "pixels.h"
#include "view/beam.h"
#include "view/beam_cpu.h"

namespace {

constexpr double PI = 3.14159265358979323846;
// A white beam's width at half its height, as seen, in frame pixels, where an output
// pixel is small; and the sigma of its light, whose square grows by a twelfth of the
// square of the output pixel.
constexpr double CORE_WIDTH = 1.0;
constexpr double CORE_LIGHT_SIGMA = 0.6 / 2.35482;

int green(uint32_t p)
{
    return static_cast<int>((p >> 8) & 0xFF);
}

// A lone white segment on black through the frame's centre at an angle (degrees, y
// down), 120 frame pixels long, its ends in sixteenths of a pixel.
segment_list& lone_segment(double degrees, rgb_color color = WHITE)
{
    static segment_list f;
    const double c = std::cos(degrees * PI / 180) * 60 * SEGMENT_UNIT;
    const double s = std::sin(degrees * PI / 180) * 60 * SEGMENT_UNIT;
    constexpr int cx = SCREEN_W / 2 * SEGMENT_UNIT;
    constexpr int cy = SCREEN_H / 2 * SEGMENT_UNIT;
    f = {};
    f.count = 1;
    f.segments[0] = {cx - static_cast<int>(std::lround(c)), cy - static_cast<int>(std::lround(s)),
                     cx + static_cast<int>(std::lround(c)), cy + static_cast<int>(std::lround(s)), color, 0};
    return f;
}

struct beam_shape_case {
    double degrees;
    int w, h;
};

class BeamShape : public ::testing::TestWithParam<beam_shape_case> {};

// The beam as seen across its middle 60 %: every output pixel near the line, by its
// signed distance from the line in frame pixels, averaged in bins of a 32nd of a pixel.
// The peak stands on the line, the width at half height is the design's (the core's
// light widened by the output pixel's footprint), the two sides are alike, and the
// brightest pixel of each column is the same all along.
TEST_P(BeamShape, CrossSectionIsCentredAsWideAsDesignedAndEven)
{
    const beam_shape_case c = GetParam();
    const segment_list& f = lone_segment(c.degrees);
    const shown s = show(f, c.w, c.h);
    const beam_place place = place_beams(c.w, c.h);
    const double k = double(place.w) / SCREEN_W;
    const line_segment& seg = f.segments[0];
    const double angle = std::atan2(double(seg.y2 - seg.y1), double(seg.x2 - seg.x1));
    const double ax = place.x + f.segments[0].x1 * k / SEGMENT_UNIT;
    const double ay = place.y + f.segments[0].y1 * k / SEGMENT_UNIT;
    const double bx = place.x + f.segments[0].x2 * k / SEGMENT_UNIT;
    constexpr int BINS_A_PIXEL = 32;
    constexpr int HALF_SPAN = 3 * BINS_A_PIXEL;
    std::vector<double> sum(2 * HALF_SPAN + 1), count(sum.size());
    double least = 255, most = 0;
    for (int x = static_cast<int>(ax + (bx - ax) * 0.2); x < static_cast<int>(ax + (bx - ax) * 0.8); ++x) {
        int column_peak = 0;
        const double line_y = ay + (x + 0.5 - ax) * std::tan(angle);
        for (int y = static_cast<int>(line_y - 4 * k); y <= static_cast<int>(line_y + 4 * k); ++y) {
            const double d = ((y + 0.5 - ay) * std::cos(angle) - (x + 0.5 - ax) * std::sin(angle)) / k;
            const int bin = static_cast<int>(std::lround(d * BINS_A_PIXEL)) + HALF_SPAN;
            if (bin >= 0 && bin < static_cast<int>(sum.size())) {
                sum[std::size_t(bin)] += green(s.at(x, y));
                count[std::size_t(bin)] += 1;
            }
            column_peak = std::max(column_peak, green(s.at(x, y)));
        }
        least = std::min(least, double(column_peak));
        most = std::max(most, double(column_peak));
    }
    // Where the line meets the pixels at few distances (across and at 45 degrees), the
    // empty bins are filled in linearly between their filled neighbours.
    std::vector<double> profile(sum.size(), -1);
    int filled = 0;
    for (std::size_t i = 0; i < sum.size(); ++i) {
        if (count[i] > 0) {
            profile[i] = sum[i] / count[i];
            ++filled;
        }
    }
    ASSERT_GE(filled, 6 * k);
    for (std::size_t i = 0, last = 0; i < profile.size(); ++i) {
        if (profile[i] < 0) {
            continue;
        }
        for (std::size_t j = last + 1; j < i && profile[last] >= 0; ++j) {
            profile[j] = profile[last] + (profile[i] - profile[last]) * double(j - last) / double(i - last);
        }
        last = i;
    }
    for (double& v : profile) {
        v = std::max(v, 0.0);
    }
    const auto top = std::max_element(profile.begin(), profile.end());
    const double peak = *top;
    const double centre = double(top - profile.begin() - HALF_SPAN) / BINS_A_PIXEL;
    const auto crossing = [&](int step) {
        int i = static_cast<int>(top - profile.begin());
        while (i + step >= 0 && i + step < static_cast<int>(profile.size()) && profile[std::size_t(i + step)] > peak / 2) {
            i += step;
        }
        return std::abs(double(i - HALF_SPAN) / BINS_A_PIXEL - centre);
    };
    const double above = crossing(-1), below = crossing(1);
    double lopsided = 0;
    for (int i = 1; i <= HALF_SPAN; ++i) {
        lopsided = std::max(lopsided, std::abs(profile[std::size_t(HALF_SPAN + i)] - profile[std::size_t(HALF_SPAN - i)]));
    }
    const double pixel = 1 / k;
    const double design = CORE_WIDTH * std::sqrt(1 + pixel * pixel / 12 / (CORE_LIGHT_SIGMA * CORE_LIGHT_SIGMA));
    EXPECT_LE(std::abs(centre), 0.25);
    EXPECT_NEAR(above + below, design, 0.1 * design);
    EXPECT_LE(lopsided, 0.05 * peak) << "one side brighter than the other";
    EXPECT_LT((most - least) / most, 0.05) << "column peaks from " << least << " to " << most;
    // White stays white at its core.
    EXPECT_GE(most, 230);
}

std::string shape_name(const ::testing::TestParamInfo<beam_shape_case>& info)
{
    return std::to_string(static_cast<int>(info.param.degrees)) + "_degrees_at_" + std::to_string(info.param.w);
}

INSTANTIATE_TEST_SUITE_P(Angles, BeamShape,
                         ::testing::Values(beam_shape_case{0, 1280, 960}, beam_shape_case{10, 1280, 960},
                                           beam_shape_case{30, 1280, 960}, beam_shape_case{45, 1280, 960},
                                           beam_shape_case{0, 640, 480}, beam_shape_case{30, 640, 480},
                                           beam_shape_case{10, 2560, 1920}, beam_shape_case{45, 960, 720}),
                         shape_name);

// The brightness at a point of the output between pixel centres, by bilinear interpolation.
double brightness_at(const shown& s, double x, double y)
{
    const int x0 = static_cast<int>(std::floor(x - 0.5));
    const int y0 = static_cast<int>(std::floor(y - 0.5));
    const double fx = x - 0.5 - x0, fy = y - 0.5 - y0;
    const auto g = [&](int dx, int dy) { return double(green(s.at(x0 + dx, y0 + dy))); };
    return (g(0, 0) * (1 - fx) + g(1, 0) * fx) * (1 - fy) + (g(0, 1) * (1 - fx) + g(1, 1) * fx) * fy;
}

struct corner_case {
    const char* name;
    int turn;  // degrees between the two segments' directions
    rgb_color color;
};

class BeamCorner : public ::testing::TestWithParam<corner_case> {};

// Along the path of two segments that meet, the brightness at the corner is that of the
// segments' middles: no gap where the two ends meet, no dot where they overlap.
TEST_P(BeamCorner, TheCornerIsAsBrightAsTheLine)
{
    const corner_case c = GetParam();
    constexpr int w = 1280, h = 960;
    constexpr double k = 4;
    constexpr int length = 40 * SEGMENT_UNIT;
    const int cx = 160 * SEGMENT_UNIT + 8, cy = 120 * SEGMENT_UNIT + 8;
    const double back = (180 - c.turn) * PI / 180;
    segment_list& f = lone_segment(0, c.color);
    f.count = 2;
    f.segments[0] = {cx - length, cy, cx, cy, c.color, 0};
    f.segments[1] = {cx, cy, cx - static_cast<int>(std::lround(length * std::cos(back))),
                     cy - static_cast<int>(std::lround(length * std::sin(back))), c.color, 0};
    const shown s = show(f, w, h);
    const double px = cx * k / SEGMENT_UNIT, py = cy * k / SEGMENT_UNIT;
    const double middle = brightness_at(s, px - length * k / SEGMENT_UNIT / 2, py);
    double least = 255, most = 0;
    for (double t = -3; t <= 3; t += 0.125) {
        // Frame pixels along the path: before the corner on the first segment, after it on the second.
        const double x = t < 0 ? px + t * k : px - t * k * std::cos(back);
        const double y = t < 0 ? py : py - t * k * std::sin(back);
        const double b = brightness_at(s, x, y);
        least = std::min(least, b);
        most = std::max(most, b);
    }
    EXPECT_GT(middle, 100);
    EXPECT_GE(least, 0.9 * middle) << "a gap at the corner";
    EXPECT_LE(most, 1.1 * middle) << "a bright dot at the corner";
}

INSTANTIATE_TEST_SUITE_P(Corners, BeamCorner,
                         ::testing::Values(corner_case{"white_square", 90, WHITE},
                                           corner_case{"grey_square", 90, {128, 128, 128}},
                                           corner_case{"white_sixty", 120, WHITE},
                                           corner_case{"green_sixty", 120, {0, 255, 0}},
                                           corner_case{"grey_straight_on", 0, {128, 128, 128}}),
                         [](const ::testing::TestParamInfo<corner_case>& info) { return info.param.name; });

// Lines of every kind the pixel look draws, each given to both looks.
struct drawn_line {
    int x1, y1, x2, y2;
    rgb_color color;
};

const std::vector<drawn_line>& sample_lines()
{
    static const std::vector<drawn_line> lines = [] {
        std::vector<drawn_line> out;
        for (int a = 0; a < 360; a += 15) {
            const double r = a * PI / 180;
            out.push_back({80, 120, 80 + static_cast<int>(std::lround(50 * std::cos(r))),
                           120 + static_cast<int>(std::lround(50 * std::sin(r))), WHITE});
        }
        // An outline, a point, short strokes and dim colours.
        const int poly[][2] = {{200, 40}, {260, 60}, {280, 120}, {230, 150}, {190, 100}};
        for (int i = 0; i < 5; ++i) {
            out.push_back({poly[i][0], poly[i][1], poly[(i + 1) % 5][0], poly[(i + 1) % 5][1], {128, 128, 128}});
        }
        out.push_back({300, 200, 300, 200, WHITE});
        out.push_back({200, 200, 203, 202, {0, 255, 0}});
        out.push_back({210, 220, 240, 221, {255, 100, 0}});
        out.push_back({10, 10, 60, 10, {80, 80, 255}});
        return out;
    }();
    return lines;
}

// Downsampled to 320 x 240, the beams stand where the pixel look's lines do: every pixel
// the pixel look colours has a beam on it or next to it, and nothing bright stands where
// the pixel look has no line (its colour or its shadow, which covers a line's own
// pixels where it runs up to the left).
TEST(BeamPlace, BeamsStandWhereThePixelLookDrawsLines)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_NOPARACHUTE), 0);
    SDL_Surface* pixel_look = make_surface(4);
    fill(pixel_look, BACKGROUND);
    screen = pixel_look;
    static segment_list f;
    f = {};
    for (const drawn_line& l : sample_lines()) {
        draw_line(l.x1, l.y1, l.color, l.x2, l.y2);
        f.segments[f.count++] = {SEGMENT_UNIT * l.x1 + 8, SEGMENT_UNIT * l.y1 + 8, SEGMENT_UNIT * l.x2 + 8,
                                 SEGMENT_UNIT * l.y2 + 8, l.color, 0};
    }
    pixel_look_lines lines;
    for (int y = 0; y < SCREEN_H; ++y) {
        for (int x = 0; x < SCREEN_W; ++x) {
            const bool stored = read_pixel(pixel_look, x, y) != map_color(pixel_look, BACKGROUND);
            lines.stored.push_back(stored);
            lines.lit.push_back(stored && read_pixel(pixel_look, x, y) != map_color(pixel_look, {0, 0, 0}));
        }
    }
    for (const auto& [w, h] : {std::pair{1280, 960}, std::pair{640, 480}, std::pair{1000, 750}}) {
        const beam_places places =
            where_beams_stand(downsampled_brightest(show(f, w, h)), lines, {48, 1}, {96, 1}, "at " + std::to_string(w));
        EXPECT_EQ(places.misses, 0);
        EXPECT_EQ(places.strays, 0);
        EXPECT_GT(places.lit, 1000);
    }
    SDL_FreeSurface(pixel_look);
    screen = nullptr;
}

// Without beams, the frame's place holds the background scaled smoothly, and black stands
// around it; a title frame is black.
TEST(BeamBackground, IsScaledSmoothlyAndBlackAround)
{
    std::vector<uint32_t> picture(std::size_t(SCREEN_W) * SCREEN_H);
    for (int y = 0; y < SCREEN_H; ++y) {
        for (int x = 0; x < SCREEN_W; ++x) {
            picture[std::size_t(y * SCREEN_W + x)] = x < SCREEN_W / 2 ? 0x204060 : 0xE0C0A0;
        }
    }
    static segment_list f;
    f = {};
    f.over_background = 1;
    const shown s = show(f, 1920, 1080, picture.data());
    const beam_place place = place_beams(1920, 1080);
    ASSERT_EQ(place.x, 240);
    const double k = double(place.w) / SCREEN_W;
    EXPECT_EQ(s.at(0, 500), 0u);
    EXPECT_EQ(s.at(239, 500), 0u);
    EXPECT_EQ(s.at(1919, 500), 0u);
    EXPECT_EQ(s.at(240, 500), 0x204060u);
    EXPECT_EQ(s.at(240 + place.w - 1, 0), 0xE0C0A0u);
    // Across the edge the colours blend over more than a pixel, evenly down the rows.
    int between = 0;
    for (int x = static_cast<int>(240 + (SCREEN_W / 2 - 2) * k); x < static_cast<int>(240 + (SCREEN_W / 2 + 2) * k); ++x) {
        const uint32_t p = s.at(x, 300);
        EXPECT_EQ(p, s.at(x, 700));
        between += (p != 0x204060u && p != 0xE0C0A0u) ? 1 : 0;
        if (x > 240) {
            EXPECT_GE(p & 0xFF, s.at(x - 1, 300) & 0xFF) << x;
        }
    }
    EXPECT_GE(between, 3);
    f.over_background = 0;
    const shown title = show(f, 1920, 1080, picture.data());
    EXPECT_TRUE(std::all_of(title.pixels.begin(), title.pixels.end(), [](uint32_t p) { return p == 0; }));
}

TEST(BeamPlace, TheFrameTakesTheLargest4By3PlaceCentred)
{
    const struct {
        int w, h;
        beam_place want;
    } cases[] = {
        {1280,  960, {  0,   0, 1280,  960}},
        {1920, 1080, {240,   0, 1440, 1080}},
        {1000, 1000, {  0, 125, 1000,  750}},
        {3840, 2160, {480,   0, 2880, 2160}},
        { 641,  481, {  0,   0,  640,  480}},
        { 327,  240, {  3,   0,  320,  240}},
    };
    for (const auto& c : cases) {
        const beam_place got = place_beams(c.w, c.h);
        EXPECT_EQ(got.x, c.want.x) << c.w << " x " << c.h;
        EXPECT_EQ(got.y, c.want.y) << c.w << " x " << c.h;
        EXPECT_EQ(got.w, c.want.w) << c.w << " x " << c.h;
        EXPECT_EQ(got.h, c.want.h) << c.w << " x " << c.h;
    }
}

// The same list, background and size give the same bytes, whatever was shown before; the
// byte order a canvas takes holds the same colours.
TEST(BeamBytes, AreTheSameEveryTimeAndInEitherOrder)
{
    const segment_list& f = busy_frame();
    const std::vector<uint32_t>& picture = test_background();
    const shown first = show(f, 1000, 700, picture.data());
    const shown other = show(lone_segment(30), 640, 480, picture.data());
    const shown again = show(f, 1000, 700, picture.data());
    EXPECT_EQ(first.pixels, again.pixels);
    const shown bytes = show(f, 1000, 700, picture.data(), pixel_order::rgba);
    ASSERT_EQ(bytes.pixels.size(), first.pixels.size());
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < first.pixels.size(); ++i) {
        const uint32_t p = first.pixels[i];
        const uint8_t want[4] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), 255};
        mismatches += std::memcmp(&bytes.pixels[i], want, 4) != 0 ? 1 : 0;
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_NE(first.pixels, show(f, 1000, 700, nullptr).pixels) << "the background shows";
}

// The loops for the CPU's wider vectors give the bytes of the loops for any CPU, at every
// step of the glow's grid and in either byte order.
TEST(BeamBytes, WideVectorsGiveTheSameBytes)
{
    if (!beam_wide_available()) {
        GTEST_SKIP() << "no wider vectors on this CPU";
    }
    const std::vector<uint32_t>& picture = test_background();
    for (const auto& [w, h, order] : {std::tuple{1280, 960, pixel_order::xrgb}, std::tuple{1000, 700, pixel_order::rgba},
                                      std::tuple{700, 500, pixel_order::xrgb}, std::tuple{2560, 1920, pixel_order::xrgb},
                                      std::tuple{400, 300, pixel_order::rgba}}) {
        beam_allow_wide(false);
        const shown plain = show(busy_frame(), w, h, picture.data(), order);
        beam_allow_wide(true);
        const shown wide = show(busy_frame(), w, h, picture.data(), order);
        std::size_t differ = 0;
        for (std::size_t i = 0; i < plain.pixels.size(); ++i) {
            differ += plain.pixels[i] != wide.pixels[i] ? 1 : 0;
        }
        EXPECT_EQ(differ, 0u) << "pixels that differ at " << w << " x " << h;
    }
}

// Each frame is drawn afresh: one drawn after another is the same as drawn alone.
TEST(BeamBytes, NothingStaysFromTheFrameBefore)
{
    const std::vector<uint32_t>& picture = test_background();
    const shown alone = show(lone_segment(30), 800, 600, picture.data());
    std::vector<uint32_t> out(alone.pixels.size());
    draw_beams(busy_frame(), out.data(), 800);
    draw_beams(lone_segment(30), out.data(), 800);
    EXPECT_EQ(out, alone.pixels);
}

// What no frame of the game sends still draws within the output: too many segments,
// a negative count, end points far outside, black segments.
TEST(BeamBytes, OddListsDrawWithinTheOutput)
{
    static segment_list f;
    f = {};
    f.count = MAX_SEGMENTS + 100;
    for (int i = 0; i < MAX_SEGMENTS; ++i) {
        const int32_t far = (i % 3 == 0) ? INT32_MAX : (i % 3 == 1) ? INT32_MIN : 100 * SEGMENT_UNIT;
        f.segments[i] = {far, 120 * SEGMENT_UNIT, 160 * SEGMENT_UNIT, far, i % 5 == 0 ? rgb_color{0, 0, 0} : WHITE, 0};
    }
    const shown s = show(f, 700, 500);
    EXPECT_EQ(s.at(0, 0), 0u);
    f.count = -5;
    const shown none = show(f, 700, 500);
    EXPECT_TRUE(std::all_of(none.pixels.begin(), none.pixels.end(), [](uint32_t p) { return p == 0; }));
}

} // namespace
