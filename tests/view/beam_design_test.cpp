// The beam look's design where only the byte-exact images held it: the glow's halo and
// bloom, a core's colour, the round ends and the background's far edges, each measured
// on synthetic frames against figures of the design itself, so that rewriting the images
// cannot carry a change of them through.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "beam_pictures.h"
#include "gfx/screen.h"
#include "view/beam.h"

namespace {

constexpr double PI = 3.14159265358979323846;

// The design, in frame pixels and units of light (1.0 tones to 63 %): the core's light
// at its peak and its sigma (its width at half height 0.6), the bloom's sigma, and the
// light of the bloom and of the halo (whose Gaussian is the bloom's cubed) at the line,
// 2.5 % and 4 % of the core's peak.
constexpr double CORE_LIGHT = 3.5;
constexpr double CORE_SIGMA = 0.6 / 2.354820045;
constexpr double BLOOM_SIGMA = 2.5;
constexpr double BLOOM_LIGHT = 0.025 * CORE_LIGHT;
constexpr double HALO_LIGHT = 0.04 * CORE_LIGHT;

int component(uint32_t p, int shift)
{
    return static_cast<int>((p >> shift) & 0xFF);
}

// The light that a white beam's component of `level` shows over black: the tone
// 1 - e^-L undone.
double light_of(int level)
{
    return -std::log(1 - std::min(level, 254) / 255.0);
}

double bloom_gaussian(double d)
{
    return std::exp(-d * d / (2 * BLOOM_SIGMA * BLOOM_SIGMA));
}

// The glow d frame pixels from the line: the bloom and the halo.
double designed_glow(double d)
{
    const double g = bloom_gaussian(d);
    return BLOOM_LIGHT * g + HALO_LIGHT * g * g * g;
}

// The core's peak as drawn at k output pixels a frame pixel: widened by the output
// pixel's footprint, its energy kept.
double designed_core_peak(double k)
{
    return CORE_LIGHT * CORE_SIGMA / std::sqrt(CORE_SIGMA * CORE_SIGMA + 1 / (12 * k * k));
}

// One segment from (x1, y1) to (x2, y2), in sixteenths of a frame pixel, on black.
const segment_list& one_segment(int x1, int y1, int x2, int y2, rgb_color color)
{
    static segment_list f;
    f = {};
    f.count = 1;
    f.segments[0] = {x1, y1, x2, y2, color, 0};
    return f;
}

// The sixteenth of a frame pixel nearest the centre of output pixel i at k output pixels
// a frame pixel.
int sixteenths_at(int i, double k)
{
    return static_cast<int>(std::lround((i + 0.5) / k * SEGMENT_UNIT));
}

struct glow_case {
    int w, h;
    double degrees;
};

class BeamGlow : public ::testing::TestWithParam<glow_case> {};

// A lone white segment's light beside its middle, where the core gives none: every
// output pixel by its distance from the line, the light undone from the tone and
// averaged in bins of an eighth of a frame pixel. The glow falls off as the bloom and
// the halo of the design do, and the halo, that light less the designed bloom and
// carried back to the line by the halo's own fall-off, is as strong as designed.
TEST_P(BeamGlow, HaloAndBloomAreAsStrongAsDesignedAndFallOffSo)
{
    const glow_case c = GetParam();
    const double angle = c.degrees * PI / 180;
    const int cx = 160 * SEGMENT_UNIT + 3, cy = 120 * SEGMENT_UNIT + 5;
    const int dx = static_cast<int>(std::lround(std::cos(angle) * 100 * SEGMENT_UNIT));
    const int dy = static_cast<int>(std::lround(std::sin(angle) * 100 * SEGMENT_UNIT));
    const shown s = show(one_segment(cx - dx, cy - dy, cx + dx, cy + dy, WHITE), c.w, c.h);
    const beam_place place = place_beams(c.w, c.h);
    const double k = double(place.w) / SCREEN_W;
    const double ux = dx / std::hypot(dx, dy), uy = dy / std::hypot(dx, dy);
    // Bins centred on the distances named below, each an eighth of a pixel wide.
    constexpr int BINS_A_PIXEL = 8;
    std::vector<double> sum(6 * BINS_A_PIXEL), count(sum.size());
    for (int y = 0; y < place.h; ++y) {
        for (int x = 0; x < place.w; ++x) {
            const double fx = (x + 0.5) / k - double(cx) / SEGMENT_UNIT;
            const double fy = (y + 0.5) / k - double(cy) / SEGMENT_UNIT;
            const double bin = std::floor(std::abs(fy * ux - fx * uy) * BINS_A_PIXEL + 0.5);
            if (std::abs(fx * ux + fy * uy) <= 50 && bin < double(sum.size())) {
                sum[std::size_t(bin)] += light_of(component(s.at(place.x + x, place.y + y), 8));
                count[std::size_t(bin)] += 1;
            }
        }
    }
    const auto measured = [&](double d) {
        const std::size_t bin = std::size_t(std::lround(d * BINS_A_PIXEL));
        EXPECT_GT(count[bin], 20) << "too few pixels " << d << " pixels from the line";
        return sum[bin] / std::max(count[bin], 1.0);
    };
    // Within 6 % and half a level of 8 bits: the glow is sampled about a frame pixel apart.
    for (const double d : {1.25, 1.5, 2.0, 2.5, 3.0, 3.5}) {
        EXPECT_NEAR(measured(d), designed_glow(d), 0.06 * designed_glow(d) + 0.5 / 255) << d << " pixels from the line";
    }
    for (const double d : {1.25, 1.5, 1.75, 2.0}) {
        const double g = bloom_gaussian(d);
        const double halo_at_line = (measured(d) - BLOOM_LIGHT * g) / (g * g * g);
        EXPECT_NEAR(halo_at_line / HALO_LIGHT, 1, 0.08) << "the halo, carried back from " << d << " pixels";
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, BeamGlow,
                         ::testing::Values(glow_case{1280, 960, 5}, glow_case{1280, 960, 30}, glow_case{1000, 750, 10},
                                           glow_case{640, 480, 40}, glow_case{2560, 1920, 20}),
                         [](const ::testing::TestParamInfo<glow_case>& info) {
                             return std::to_string(info.param.w) + "_at_" +
                                    std::to_string(static_cast<int>(info.param.degrees)) + "_degrees";
                         });

struct colour_case {
    const char* name;
    rgb_color color;
};

class BeamCore : public ::testing::TestWithParam<colour_case> {};

// On a lone segment of a colour, level along a row of output pixels' centres, each
// pixel of the line is the core's peak and the glow's light of the colour, toned by its
// brightest component: each component the colour's share of 255 (1 - e^-m), m the
// brightest component's light, to a level of 8 bits.
TEST_P(BeamCore, TheLineShowsTheColourAtTheCoresPeak)
{
    const rgb_color colour = GetParam().color;
    const double light = designed_core_peak(4) + designed_glow(0);
    const int brightest = std::max({colour.r, colour.g, colour.b});
    const double tone = 1 - std::exp(-light * brightest / 255);
    const int y = sixteenths_at(480, 4);
    const shown s = show(one_segment(80 * SEGMENT_UNIT, y, 240 * SEGMENT_UNIT, y, colour), 1280, 960);
    int wrong = 0;
    for (int x = 480; x < 800; ++x) {
        const uint32_t p = s.at(x, 480);
        const int want[3] = {colour.r, colour.g, colour.b};
        for (int i = 0; i < 3; ++i) {
            const double expected = 255 * tone * want[i] / brightest;
            const int got = component(p, 16 - 8 * i);
            if (std::abs(got - expected) > 1 && ++wrong <= 5) {
                ADD_FAILURE() << "component " << i << " at " << x << ": " << got << ", not " << expected;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Colours, BeamCore,
                         ::testing::Values(colour_case{"white", WHITE}, colour_case{"grey", {128, 128, 128}},
                                           colour_case{"orange", {200, 100, 0}}, colour_case{"teal", {0, 96, 128}},
                                           colour_case{"violet", {150, 40, 255}}, colour_case{"dim_red", {60, 0, 0}}),
                         [](const ::testing::TestParamInfo<colour_case>& info) { return info.param.name; });

struct end_case {
    int w, h;
    int column, row;  // the pixel of the frame's place at whose centre the segment ends
};

class BeamEnd : public ::testing::TestWithParam<end_case> {};

// Beyond a lone white segment's end the light falls off as a disc about the end point:
// at each distance, the light diagonally away from the end (45 degrees off the axis) is
// the light straight on along the axis, to within the sweep's own difference (the
// diagonal a little brighter); where the end were square, the axis would hold the
// light and the diagonal lose it, and where it were cut short, the reverse. The end
// point itself has half the middle's light.
TEST_P(BeamEnd, LightBeyondTheEndFallsOffAsADisc)
{
    const end_case c = GetParam();
    const beam_place place = place_beams(c.w, c.h);
    const double k = double(place.w) / SCREEN_W;
    const int x2 = sixteenths_at(c.column, k), y = sixteenths_at(c.row, k);
    const shown s = show(one_segment(x2 - 100 * SEGMENT_UNIT, y, x2, y, WHITE), c.w, c.h);
    const auto light = [&](int dx, int dy) {
        return light_of(component(s.at(place.x + c.column + dx, place.y + c.row + dy), 8));
    };
    const double middle = light(-50 * static_cast<int>(k), 0);
    EXPECT_NEAR(light(0, 0) / middle, 0.5, 0.05) << "at the end point";
    // Out to two frame pixels, where the glow's light is still well above a level.
    const int reach = static_cast<int>(2 * k);
    std::vector<double> axis;
    for (int n = 0; n <= 2 * reach; ++n) {
        axis.push_back(std::log(light(n, 0)));
    }
    for (int m = 1; m * 1.41421356 <= reach; ++m) {
        const double d = m * 1.41421356;
        const int n = static_cast<int>(d);
        const double on_axis = std::exp(axis[std::size_t(n)] + (axis[std::size_t(n) + 1] - axis[std::size_t(n)]) * (d - n));
        const double diagonal = (light(m, m) + light(m, -m)) / 2;
        EXPECT_GE(diagonal / on_axis, 0.9) << d / k << " frame pixels beyond the end";
        EXPECT_LE(diagonal / on_axis, 1.3) << d / k << " frame pixels beyond the end";
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, BeamEnd,
                         ::testing::Values(end_case{2560, 1920, 1600, 960}, end_case{1280, 960, 800, 481},
                                           end_case{1920, 1080, 900, 540}),
                         [](const ::testing::TestParamInfo<end_case>& info) { return std::to_string(info.param.w); });

// A picture whose red stands for its column and green for its row, each a different
// level from its neighbour's, all the way to the far edges.
uint32_t edge_picture_at(int x, int y)
{
    return uint32_t((x * 3) & 0xFF) << 16 | uint32_t((y * 5) & 0xFF) << 8 | 0x5A;
}

// Where output pixel i of n falls among `cells` picture pixels: its centre in picture
// pixels, from the picture pixels' centres.
double picture_position(int i, int n, int cells)
{
    return (i + 0.5) * cells / n - 0.5;
}

// Whether a component lies between those of the picture pixels either side of `pos`,
// and is the edge pixel's own beyond the outermost centres.
bool scaled_from(int got, double pos, int cells, int (*level)(int))
{
    if (pos <= 0) {
        return got == level(0);
    }
    if (pos >= cells - 1) {
        return got == level(cells - 1);
    }
    const int a = level(static_cast<int>(pos)), b = level(static_cast<int>(pos) + 1);
    return got >= std::min(a, b) && got <= std::max(a, b);
}

class BeamBackgroundEdges : public ::testing::TestWithParam<std::pair<int, int>> {};

// Scaled to the frame's place, the background's columns and rows come from the picture's
// own pixels about their centres, up to the far edges: the right column and the bottom
// row are the picture's last column and last row themselves.
TEST_P(BeamBackgroundEdges, TheFarEdgesAreThePicturesOwnLastPixels)
{
    const auto [w, h] = GetParam();
    std::vector<uint32_t> picture(std::size_t(SCREEN_W) * SCREEN_H);
    for (int y = 0; y < SCREEN_H; ++y) {
        for (int x = 0; x < SCREEN_W; ++x) {
            picture[std::size_t(y * SCREEN_W + x)] = edge_picture_at(x, y);
        }
    }
    static segment_list f;
    f = {};
    f.over_background = 1;
    const shown s = show(f, w, h, picture.data());
    const beam_place place = place_beams(w, h);
    const auto red = [](int x) { return component(edge_picture_at(x, 0), 16); };
    const auto green = [](int y) { return component(edge_picture_at(0, y), 8); };
    int wrong = 0;
    const auto check = [&](int x, int y) {
        const uint32_t p = s.at(place.x + x, place.y + y);
        const bool ok = scaled_from(component(p, 16), picture_position(x, place.w, SCREEN_W), SCREEN_W, red) &&
                        scaled_from(component(p, 8), picture_position(y, place.h, SCREEN_H), SCREEN_H, green) &&
                        component(p, 0) == 0x5A;
        if (!ok && ++wrong <= 5) {
            ADD_FAILURE() << "at " << x << ", " << y << " of " << place.w << " x " << place.h << ": " << std::hex << p;
        }
    };
    for (int y = 0; y < place.h; ++y) {
        check(place.w - 1, y);
        check(place.w / 2, y);
    }
    for (int x = 0; x < place.w; ++x) {
        check(x, place.h - 1);
        check(x, place.h / 2);
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(s.at(place.x + place.w - 1, place.y + place.h - 1) & 0xFFFFFF, edge_picture_at(SCREEN_W - 1, SCREEN_H - 1));
}

INSTANTIATE_TEST_SUITE_P(Sizes, BeamBackgroundEdges,
                         ::testing::Values(std::pair{1920, 1080}, std::pair{1000, 750}, std::pair{640, 480},
                                           std::pair{327, 240}, std::pair{700, 500}, std::pair{2560, 1920}),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

} // namespace
