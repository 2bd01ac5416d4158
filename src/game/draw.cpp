// The picture of a game frame: background, ship, shots, rocks, debris, texts and icons.
#include "game/draw.h"

#include <cstdio>
#include <cstring>
#include <span>

#include <SDL.h>

#include "game/ship_outline.h"
#include "game/random.h"
#include "game/world.h"
#include "gfx/segments.h"
#include "gfx/font.h"
#include "gfx/line.h"
#include "gfx/outline.h"

namespace {

// A bullet is four crossed lines; each end point leans by next_random() % reach
// in the direction of its sign. A colour component is base + 128 * (next_random() % 3),
// limited to 255.
struct spark_line {
    int sx1, sy1;
    int sx2, sy2;
    int reach;
    int base;
    bool thick;
};

constexpr spark_line BULLET_LINES[] = {
    // thin cross at the trail point
    {-1, -1, +1, +1, 3,  0, false},
    {+1, -1, -1, +1, 3,  0, false},
    // thick cross at the bullet
    {-1, -1, +1, +1, 5, 64, true },
    {+1, -1, -1, +1, 5, 64, true },
};

constexpr int ICON_Y        = 20;
constexpr int ICON_RIGHT_X  = 310;
constexpr int ICON_STEP     = 10;
constexpr int ICON_ROTATION = 90;
constexpr int TEXT_SIZE     = 10;
constexpr int BIG_GAME_OVER = 15;  // from this countdown up GAME OVER zooms

constexpr const char* GAME_OVER = "GAME OVER";

void draw_edges(std::span<const polar_edge> edges, int cx, int cy, int rot)
{
    for (const polar_edge& e : edges) {
        draw_segment(e.r1, e.a1, e.color, e.r2, e.a2, cx, cy, rot);
    }
}

// Each term is its own statement so that the draws keep their order.
rgb_color random_spark_color(int base)
{
    const int r = base + 128 * (next_random() % 3);
    const int g = base + 128 * (next_random() % 3);
    const int b = base + 128 * (next_random() % 3);
    return mkcolor(r, g, b);
}

static_assert(SHIP_UNITS_W == SEGMENT_UNIT * SCREEN_W && SHIP_UNITS_H == SEGMENT_UNIT * SCREEN_H);

// The ship's position is kept in sixteenths of a pixel: its pixels are drawn around the
// pixel that holds it, its beams keep the fraction.
void draw_ship(const game_screen& loop)
{
    const ship_rec& ship = world.ship;
    for (const polar_edge& e : SHIP_EDGES) {
        draw_fine_segment(e.r1, e.a1, e.color, e.r2, e.a2, ship.x, ship.y, ship.angle);
    }
    if (loop.up_held) {
        const int e = 128 + next_random() % 128;
        const int length = next_random() % 20;
        draw_fine_segment(0, 0, mkcolor(255, e, e), length, 180, ship.x, ship.y, ship.angle);
    }
}

void draw_spark_line(const spark_line& s, int cx, int cy)
{
    const int x1 = cx + s.sx1 * (next_random() % s.reach);
    const int y1 = cy + s.sy1 * (next_random() % s.reach);
    const rgb_color color = random_spark_color(s.base);
    const int x2 = cx + s.sx2 * (next_random() % s.reach);
    const int y2 = cy + s.sy2 * (next_random() % s.reach);
    if (s.thick) {
        draw_thick_line(x1, y1, color, x2, y2);
    } else {
        draw_line(x1, y1, color, x2, y2);
    }
}

// A thin sparkling cross two steps behind, a bright thick one at the bullet.
void draw_bullet(const bullet_rec& b)
{
    const int tx = b.x - 2 * b.xm;
    const int ty = b.y - 2 * b.ym;
    for (const spark_line& s : BULLET_LINES) {
        if (s.thick) {
            draw_spark_line(s, b.x, b.y);
        } else {
            draw_spark_line(s, tx, ty);
        }
    }
}

// A small white ship pointing up in icon place `place`, counted leftwards from
// the right edge: nose radius rn, side corners at rw. The first edge ends at rs,
// short of its corner, so the icon stays open on that side.
void draw_life_icon(int place, int rn, int rs, int rw)
{
    const polar_edge edges[] = {
        {rn,   0, rs, 135, WHITE},
        {rw, 135,  0,   0, WHITE},
        { 0,   0, rw, 225, WHITE},
        {rw, 225, rn,   0, WHITE},
    };
    draw_edges(edges, ICON_RIGHT_X - ICON_STEP * place, ICON_Y, ICON_ROTATION);
}

// The icon of the life just lost, shrinking as the dying countdown runs; at a
// full countdown it equals a lives icon.
void draw_dying_icon()
{
    const int f = world.player_die_timer < DYING_FRAMES ? world.player_die_timer : DYING_FRAMES;
    draw_life_icon(world.lives > 0 ? world.lives : 0, (16 * f) / DYING_FRAMES,
                   (4 * f) / DYING_FRAMES, (8 * f) / DYING_FRAMES);
}

// Shrinks one size unit every second frame and fades from red toward cyan.
void draw_zoom_message(const game_screen& loop)
{
    if (loop.frame_count % 2 == 0) {
        text_zoom -= 1;
    }
    const int z = text_zoom;
    const int n = static_cast<int>(std::strlen(zoom_str));
    draw_text(zoom_str, (SCREEN_W - n * z) / 2, (SCREEN_H - z) / 2, z, mkcolor(6 * z, 128, 128));
}

// Shrinks with the countdown of the last fall in a new colour every frame,
// then stands still in white.
void draw_game_over()
{
    const int t = world.player_die_timer;
    if (t < BIG_GAME_OVER) {
        draw_text(GAME_OVER, 97, 113, 14, WHITE);
        return;
    }
    const int r = next_random() % 255;
    const int g = next_random() % 255;
    const int b = next_random() % 255;
    const int n = static_cast<int>(std::strlen(GAME_OVER));
    draw_text(GAME_OVER, (SCREEN_W - n * t) / 2, (SCREEN_H - t) / 2, t, mkcolor(r, g, b));
}

} // namespace

void draw_asteroid(int size, int x, int y, int angle, const shape_point shape[SHAPE_POINTS])
{
    // Each corner's grey rises from 0 to 255 over the first 120 degrees of every
    // half turn and stays at 255 for the remaining 60, so bright and dark edges
    // move round the outline as the rock spins.
    int radius[SHAPE_POINTS];
    rgb_color shade[SHAPE_POINTS];
    for (int k = 0; k < SHAPE_POINTS; ++k) {
        radius[k] = size * (7 - shape[k].indent);
        const int grey = (angle + shape[k].angle) % 180 * 255 / 120;
        shade[k] = mkcolor(grey, grey, grey);
    }
    for (int k = 0; k < SHAPE_POINTS; ++k) {
        const int next = (k + 1) % SHAPE_POINTS;
        draw_segment(radius[k], shape[k].angle, shade[k], radius[next], shape[next].angle, x, y,
                     angle);
    }
}

void draw_game_background()
{
    if (screen == nullptr) {
        return;
    }
    SDL_UpperBlit(bkgd, nullptr, screen, nullptr);
    frame_segments.over_background = 1;
}

void draw_game_picture(const game_screen& loop)
{
    lock_screen();

    if (world.player_alive) {
        draw_ship(loop);
    }

    for (const bullet_rec& b : world.bullets) {
        if (b.timer >= 0) {
            draw_bullet(b);
        }
    }

    for (const asteroid_rec& a : world.asteroids) {
        if (a.alive) {
            draw_asteroid(a.size, a.x, a.y, a.angle, a.shape);
        }
    }

    for (const bit_rec& b : world.bits) {
        if (b.timer > 0) {
            draw_line(b.x, b.y, WHITE, b.x + b.xm, b.y + b.ym);
        }
    }

    // Room for any int with sign, and the zero padding to six digits.
    char text[16];
    std::snprintf(text, sizeof(text), "%.6d", world.score);
    draw_bold_text(text, 3, 3, TEXT_SIZE, WHITE);
    std::snprintf(text, sizeof(text), "%d", world.level);
    draw_bold_text(text, 153, 3, TEXT_SIZE, WHITE);

    for (int i = 0; i < world.lives; ++i) {
        draw_life_icon(i, 16, 4, 8);
    }

    if (world.player_die_timer > 0) {
        draw_dying_icon();
    }

    if (text_zoom > 0) {
        draw_zoom_message(loop);
    }

    if (!world.player_alive && world.lives == 0) {
        draw_game_over();
    }

    unlock_screen();
}
