// The program's icon: the game's ship, pointing up, in its own colours on a dark tile.
#include "icon.h"

#include <cstdio>

#include "game/ship_outline.h"
#include "synth.h"

namespace mkicon {

namespace {

// Everything below is in units of the icon's side: (0, 0) top left, (1, 1) bottom right.
struct point {
    double x, y;
};

// One line of the drawing, with round ends, in the order drawn.
struct stroke {
    point a, b;
    rgb_color c;
};

constexpr rgb_color SHADOW = { 0,  0,  0};
constexpr rgb_color TILE   = {10, 12, 34};

constexpr int NUM_EDGES = sizeof SHIP_EDGES / sizeof SHIP_EDGES[0];

// Pointing up, as the lives icons do.
constexpr int HEADING = 90;

// The ship's extent in game pixels: the nose 12 ahead, the rear corners 6 * cos 45 behind
// and to either side.
constexpr double REAR = 4.242640687119285;
constexpr double SHIP_TOP = -12.0;
constexpr double SHIP_HEIGHT = 12.0 + REAR;

constexpr double SHIP_SPAN = 0.74;       // of the icon's height
constexpr double LINE_WIDTH = 0.056;
constexpr double SHADOW_OFFSET = 0.028;  // down and right, as the game's one-pixel shadow
constexpr double TILE_MARGIN = 0.03;
constexpr double TILE_RADIUS = 0.16;

constexpr int SAMPLES = 8;               // per pixel and axis

point ship_point(int radius, int degrees)
{
    const double turns = (degrees + HEADING) / 360.0;
    const double scale = SHIP_SPAN / SHIP_HEIGHT;
    const double gx = radius * mkdata::cosine_turns(turns);
    const double gy = -radius * mkdata::sine_turns(turns);
    return {0.5 + gx * scale, 0.5 + (gy - SHIP_TOP - SHIP_HEIGHT / 2.0) * scale};
}

point shifted(point p, double d)
{
    return {p.x + d, p.y + d};
}

// The shadows first, then the edges over them, as the game stores each shadow pixel
// before its line pixel.
struct drawing {
    stroke strokes[2 * NUM_EDGES];
};

drawing make_drawing()
{
    drawing d{};
    for (int i = 0; i < NUM_EDGES; ++i) {
        const polar_edge& e = SHIP_EDGES[i];
        const point a = ship_point(e.r1, e.a1);
        const point b = ship_point(e.r2, e.a2);
        d.strokes[i] = {shifted(a, SHADOW_OFFSET), shifted(b, SHADOW_OFFSET), SHADOW};
        d.strokes[NUM_EDGES + i] = {a, b, e.color};
    }
    return d;
}

double squared_distance_to_segment(point p, point a, point b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0;
    t = mkdata::clamp01(t);
    const double ex = p.x - (a.x + t * dx);
    const double ey = p.y - (a.y + t * dy);
    return ex * ex + ey * ey;
}

bool in_stroke(point p, const stroke& s)
{
    const double half = LINE_WIDTH / 2.0;
    return squared_distance_to_segment(p, s.a, s.b) <= half * half;
}

bool in_tile(point p)
{
    const double lo = TILE_MARGIN + TILE_RADIUS;
    const double hi = 1.0 - TILE_MARGIN - TILE_RADIUS;
    const double cx = p.x < lo ? lo : (p.x > hi ? hi : p.x);
    const double cy = p.y < lo ? lo : (p.y > hi ? hi : p.y);
    const double dx = p.x - cx;
    const double dy = p.y - cy;
    return dx * dx + dy * dy <= TILE_RADIUS * TILE_RADIUS;
}

// Premultiplied colour and alpha of one pixel while it is painted, 0 to 1.
struct paint {
    double r, g, b, a;
};

void over(paint& dst, rgb_color c, double coverage)
{
    const double keep = 1.0 - coverage;
    dst.r = c.r / 255.0 * coverage + dst.r * keep;
    dst.g = c.g / 255.0 * coverage + dst.g * keep;
    dst.b = c.b / 255.0 * coverage + dst.b * keep;
    dst.a = coverage + dst.a * keep;
}

uint8_t to_byte(double v)
{
    return static_cast<uint8_t>(mkdata::round_to_int(mkdata::clamp01(v) * 255.0));
}

rgba8 to_pixel(const paint& p)
{
    if (p.a <= 0.0) {
        return {0, 0, 0, 0};
    }
    return {to_byte(p.r / p.a), to_byte(p.g / p.a), to_byte(p.b / p.a), to_byte(p.a)};
}

// How many of the pixel's samples the test takes in, as a fraction.
template <typename inside>
double coverage(int32_t px, int32_t py, int32_t size, inside test)
{
    int hits = 0;
    for (int sy = 0; sy < SAMPLES; ++sy) {
        for (int sx = 0; sx < SAMPLES; ++sx) {
            const point p = {(px + (sx + 0.5) / SAMPLES) / size, (py + (sy + 0.5) / SAMPLES) / size};
            hits += test(p) ? 1 : 0;
        }
    }
    return static_cast<double>(hits) / (SAMPLES * SAMPLES);
}

void put_number(std::string& out, const char* name, double units)
{
    char text[48];
    std::snprintf(text, sizeof text, " %s=\"%.3f\"", name, units);
    out += text;
}

void put_color(std::string& out, const char* name, rgb_color c)
{
    char text[32];
    std::snprintf(text, sizeof text, " %s=\"#%02x%02x%02x\"", name, c.r, c.g, c.b);
    out += text;
}

} // namespace

std::vector<rgba8> paint_icon(int32_t size)
{
    const drawing d = make_drawing();
    std::vector<rgba8> pixels(static_cast<std::size_t>(size * size));
    for (int32_t y = 0; y < size; ++y) {
        for (int32_t x = 0; x < size; ++x) {
            paint p{};
            over(p, TILE, coverage(x, y, size, in_tile));
            for (const stroke& s : d.strokes) {
                over(p, s.c, coverage(x, y, size, [&s](point q) { return in_stroke(q, s); }));
            }
            pixels[static_cast<std::size_t>(y * size + x)] = to_pixel(p);
        }
    }
    return pixels;
}

std::string icon_svg(int32_t size)
{
    const double k = size;
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    char head[160];
    std::snprintf(head, sizeof head,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                  "viewBox=\"0 0 %d %d\">\n",
                  size, size, size, size);
    out += head;
    out += "  <title>Starshards</title>\n";
    out += "  <rect";
    put_number(out, "x", TILE_MARGIN * k);
    put_number(out, "y", TILE_MARGIN * k);
    put_number(out, "width", (1.0 - 2.0 * TILE_MARGIN) * k);
    put_number(out, "height", (1.0 - 2.0 * TILE_MARGIN) * k);
    put_number(out, "rx", TILE_RADIUS * k);
    put_color(out, "fill", TILE);
    out += "/>\n  <g fill=\"none\" stroke-linecap=\"round\"";
    put_number(out, "stroke-width", LINE_WIDTH * k);
    out += ">\n";
    for (const stroke& s : make_drawing().strokes) {
        out += "    <line";
        put_number(out, "x1", s.a.x * k);
        put_number(out, "y1", s.a.y * k);
        put_number(out, "x2", s.b.x * k);
        put_number(out, "y2", s.b.y * k);
        put_color(out, "stroke", s.c);
        out += "/>\n";
    }
    out += "  </g>\n</svg>\n";
    return out;
}

} // namespace mkicon
