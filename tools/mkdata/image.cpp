// The background picture: a dim star field with a nebula and a red-spotted gas giant.
#include "image.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "synth.h"

namespace mkdata {

namespace {

// Everything stays dim: the game draws white and coloured one-pixel lines with
// black shadows over this picture, and both must stand out on every part of it.
struct color {
    double r, g, b;
};

color scale(color c, double k)
{
    return {c.r * k, c.g * k, c.b * k};
}

color add(color a, color b)
{
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}

color blend(color a, color b, double t)
{
    return {mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t)};
}

// The gas giant, partly beyond the right edge, lit from the upper left.
constexpr double PLANET_X = 262.0;
constexpr double PLANET_Y = 158.0;
constexpr double PLANET_R = 74.0;
constexpr double LIGHT_X = -0.72;
constexpr double LIGHT_Y = -0.42;
constexpr double LIGHT_Z = 0.55;

// The red spot, in the planet's projected coordinates (unit radius).
constexpr double SPOT_X = -0.30;
constexpr double SPOT_Y = 0.30;
constexpr double SPOT_RX = 0.24;
constexpr double SPOT_RY = 0.12;

// A small grey moon to the planet's upper left.
constexpr double MOON_X = 150.0;
constexpr double MOON_Y = 64.0;
constexpr double MOON_R = 7.0;

// The planet's cloud bands, from pale cream to rust, before lighting.
constexpr color BAND_COLORS[] = {
    {156, 130, 104},
    {122,  84,  60},
    {146, 112,  84},
    { 98,  62,  46},
    {150, 124,  98},
    {128,  96,  72},
    {108,  72,  54},
};
constexpr int NUM_BANDS = sizeof(BAND_COLORS) / sizeof(BAND_COLORS[0]);

constexpr color SPOT_COLOR = {160, 58, 38};
constexpr color SPOT_CORE = {118, 40, 30};
constexpr color SPOT_RIM = {150, 118, 96};

// The sky keeps away from the blue of the ship's dark edges, (0, 0, 192): it is a deep
// purple that turns to magenta, and the nebula's cool parts are magenta too.
color sky(double x, double y)
{
    // Deep purple at the top left, a magenta cast towards the bottom right.
    const double t = clamp01((x / BACKGROUND_W + y / BACKGROUND_H) * 0.5);
    color c = blend(color{20, 9, 28}, color{26, 10, 26}, t);
    // A faint veil of dust everywhere, so no area is flat black.
    const double veil = fractal_noise(x / 60.0, y / 60.0, 11, 4);
    c = add(c, scale(color{8, 4, 9}, veil));
    return c;
}

color nebula(double x, double y)
{
    // A cloud along a band from the lower left to the upper middle.
    const double u = (x - 40.0) * 0.55 + (240.0 - y) * 0.83;
    const double v = (x - 40.0) * 0.83 - (240.0 - y) * 0.55;
    const double band = exp_of(-(v - 10.0) * (v - 10.0) / (2.0 * 46.0 * 46.0)) *
                        smoothstep(-40.0, 60.0, u) * (1.0 - smoothstep(230.0, 330.0, u));
    const double warp = fractal_noise(x / 70.0, y / 70.0, 23, 3);
    const double n = fractal_noise(x / 42.0 + warp * 1.6, y / 42.0 - warp * 1.2, 37, 5);
    const double density = smoothstep(0.36, 0.78, n) * band;
    const double hue = fractal_noise(x / 90.0, y / 90.0, 51, 3);
    const color warm = {78, 22, 40};
    const color cool = {58, 20, 70};
    color c = scale(blend(cool, warm, smoothstep(0.3, 0.7, hue)), density);
    // Bright knots inside the densest parts.
    const double knots = smoothstep(0.62, 0.9, fractal_noise(x / 16.0, y / 16.0, 71, 3));
    c = add(c, scale(color{40, 20, 34}, knots * density));
    return c;
}

// The planet's colour at a point of its disc, or the sky's colour blended at the limb.
color planet(double px, double py, color behind)
{
    const double nx = (px - PLANET_X) / PLANET_R;
    const double ny = (py - PLANET_Y) / PLANET_R;
    const double d2 = nx * nx + ny * ny;
    // A thin haze just outside the lit limb.
    if (d2 >= 1.0) {
        const double d = std::sqrt(d2);
        const double lit = clamp01(-(nx * LIGHT_X + ny * LIGHT_Y) / d + 0.2);
        const double haze = exp_of(-(d - 1.0) * 55.0) * lit;
        return add(behind, scale(color{26, 16, 22}, haze));
    }
    const double nz = std::sqrt(1.0 - d2);

    // Bands follow the latitude, stirred a little by noise that is stretched along them.
    const double stir = fractal_noise(nx * 5.0 / (nz + 0.3), ny * 26.0, 83, 5) - 0.5;
    double lat = ny * 7.0 + stir * 1.1;
    // Swirl the bands round the spot.
    const double sx = (nx - SPOT_X) / SPOT_RX;
    const double sy = (ny - SPOT_Y) / SPOT_RY;
    const double s2 = sx * sx + sy * sy;
    lat += exp_of(-s2 * 0.8) * sx * 0.5;
    // The offset picks which band lies at the equator.
    const double band_pos = lat + 10.0;
    const int index = static_cast<int>(std::floor(band_pos));
    const double frac = smoothstep(0.25, 0.75, band_pos - index);
    const color a = BAND_COLORS[((index % NUM_BANDS) + NUM_BANDS) % NUM_BANDS];
    const color b = BAND_COLORS[(((index + 1) % NUM_BANDS) + NUM_BANDS) % NUM_BANDS];
    color albedo = blend(a, b, frac);
    // Fine streaks along the bands.
    const double grain = fractal_noise(nx * 9.0 / (nz + 0.2), ny * 90.0, 97, 3);
    albedo = scale(albedo, 0.86 + grain * 0.28);

    // The spot: a pale ring round a deep red oval.
    const double rim = exp_of(-(s2 - 1.3) * (s2 - 1.3) * 3.0);
    albedo = blend(albedo, SPOT_RIM, rim * 0.45);
    const double swirl = fractal_noise(sx * 1.5 + sy * 0.8 + 3.0, sy * 1.5 - sx * 0.8, 113, 3);
    const color spot = blend(SPOT_COLOR, SPOT_CORE, smoothstep(0.35, 0.75, swirl) * clamp01(1.0 - s2));
    albedo = blend(albedo, spot, smoothstep(1.1, 0.25, s2));

    const double diffuse = std::max(0.0, nx * LIGHT_X + ny * LIGHT_Y + nz * LIGHT_Z);
    // Limb darkening and a soft terminator; the night side keeps a trace of light.
    const double light = 0.16 + 0.6 * diffuse * (0.45 + 0.55 * nz);
    color c = scale(albedo, light);
    // Edge pixels blend into the sky so the disc is not jagged.
    const double edge = clamp01((1.0 - std::sqrt(d2)) * PLANET_R);
    return blend(behind, c, edge);
}

color moon(double px, double py, color behind)
{
    const double nx = (px - MOON_X) / MOON_R;
    const double ny = (py - MOON_Y) / MOON_R;
    const double d2 = nx * nx + ny * ny;
    if (d2 >= 1.0) {
        return behind;
    }
    const double nz = std::sqrt(1.0 - d2);
    const double diffuse = std::max(0.0, nx * LIGHT_X + ny * LIGHT_Y + nz * LIGHT_Z);
    const double craters = fractal_noise(nx * 3.0 + 9.0, ny * 3.0, 131, 3);
    const color albedo = scale(color{112, 108, 110}, 0.8 + craters * 0.4);
    const color c = scale(albedo, 0.12 + 0.72 * diffuse);
    const double edge = clamp01((1.0 - std::sqrt(d2)) * MOON_R);
    return blend(behind, c, edge);
}

bool covered(double x, double y)
{
    const double px = (x - PLANET_X) / PLANET_R;
    const double py = (y - PLANET_Y) / PLANET_R;
    const double mx = (x - MOON_X) / MOON_R;
    const double my = (y - MOON_Y) / MOON_R;
    return px * px + py * py < 1.1 || mx * mx + my * my < 1.4;
}

// Star tints, from blue-white to orange.
constexpr color STAR_TINTS[] = {
    {0.80, 0.88, 1.00},
    {1.00, 1.00, 1.00},
    {1.00, 0.94, 0.80},
    {1.00, 0.80, 0.62},
};
constexpr int NUM_TINTS = sizeof(STAR_TINTS) / sizeof(STAR_TINTS[0]);

constexpr int FAINT_STARS = 420;
constexpr int BRIGHT_STARS = 22;

void add_star(std::vector<color>& img, int x, int y, color c)
{
    if (x < 0 || y < 0 || x >= BACKGROUND_W || y >= BACKGROUND_H) {
        return;
    }
    color& p = img[static_cast<std::size_t>(y * BACKGROUND_W + x)];
    p = add(p, c);
}

void scatter_stars(std::vector<color>& img)
{
    rng r{0x5EEDu};
    for (int i = 0; i < FAINT_STARS + BRIGHT_STARS; ++i) {
        const int x = static_cast<int>(next_u32(r) % BACKGROUND_W);
        const int y = static_cast<int>(next_u32(r) % BACKGROUND_H);
        const color tint = STAR_TINTS[next_u32(r) % NUM_TINTS];
        const double u = next_unit(r);
        if (covered(x, y)) {
            continue;
        }
        if (i < FAINT_STARS) {
            // Most stars are faint: a few grey levels above the sky.
            add_star(img, x, y, scale(tint, 14.0 + 44.0 * u * u));
            continue;
        }
        // A few bright ones: one bright pixel and a dim cross round it.
        add_star(img, x, y, scale(tint, 150.0 + 90.0 * u));
        const color glow = scale(tint, 10.0 + 14.0 * u);
        add_star(img, x - 1, y, glow);
        add_star(img, x + 1, y, glow);
        add_star(img, x, y - 1, glow);
        add_star(img, x, y + 1, glow);
    }
}

// The handheld's screen holds 5 bits of red and blue and 6 of green, and SDL converts
// the picture to it by dropping the low bits. Every component is therefore stored as
// one of those levels, with the low bits 0, so that nothing is lost on the way; the
// error of each choice is carried on to the neighbours not yet chosen (Floyd and
// Steinberg's weights, every other row right to left), so that the shading of every
// small area stays that of the picture as painted and no contours appear.
constexpr double LEVEL_STEP[3] = {8.0, 4.0, 8.0};
constexpr double TOP_LEVEL[3] = {248.0, 252.0, 248.0};

double& component(color& c, int i)
{
    return i == 0 ? c.r : (i == 1 ? c.g : c.b);
}

std::vector<rgb8> dither_to_screen_levels(std::vector<color> img)
{
    std::vector<rgb8> out(img.size());
    const auto at = [](int x, int y) { return static_cast<std::size_t>(y * BACKGROUND_W + x); };
    for (int y = 0; y < BACKGROUND_H; ++y) {
        const bool leftwards = y % 2 == 1;
        const int dir = leftwards ? -1 : 1;
        for (int k = 0; k < BACKGROUND_W; ++k) {
            const int x = leftwards ? BACKGROUND_W - 1 - k : k;
            uint8_t chosen[3] = {0, 0, 0};
            for (int i = 0; i < 3; ++i) {
                const double v = std::clamp(component(img[at(x, y)], i), 0.0, TOP_LEVEL[i]);
                const double level = std::floor(v / LEVEL_STEP[i] + 0.5) * LEVEL_STEP[i];
                chosen[i] = static_cast<uint8_t>(level);
                const double error = v - level;
                if (x + dir >= 0 && x + dir < BACKGROUND_W) {
                    component(img[at(x + dir, y)], i) += error * (7.0 / 16.0);
                }
                if (y + 1 < BACKGROUND_H) {
                    if (x - dir >= 0 && x - dir < BACKGROUND_W) {
                        component(img[at(x - dir, y + 1)], i) += error * (3.0 / 16.0);
                    }
                    component(img[at(x, y + 1)], i) += error * (5.0 / 16.0);
                    if (x + dir >= 0 && x + dir < BACKGROUND_W) {
                        component(img[at(x + dir, y + 1)], i) += error * (1.0 / 16.0);
                    }
                }
            }
            out[at(x, y)] = rgb8{chosen[0], chosen[1], chosen[2]};
        }
    }
    return out;
}

} // namespace

std::vector<rgb8> paint_background()
{
    std::vector<color> img(static_cast<std::size_t>(BACKGROUND_W * BACKGROUND_H));
    for (int y = 0; y < BACKGROUND_H; ++y) {
        for (int x = 0; x < BACKGROUND_W; ++x) {
            const double px = x + 0.5;
            const double py = y + 0.5;
            color c = add(sky(px, py), nebula(px, py));
            img[static_cast<std::size_t>(y * BACKGROUND_W + x)] = c;
        }
    }
    scatter_stars(img);
    for (int y = 0; y < BACKGROUND_H; ++y) {
        for (int x = 0; x < BACKGROUND_W; ++x) {
            color& c = img[static_cast<std::size_t>(y * BACKGROUND_W + x)];
            c = moon(x + 0.5, y + 0.5, planet(x + 0.5, y + 0.5, c));
        }
    }

    return dither_to_screen_levels(std::move(img));
}

} // namespace mkdata
