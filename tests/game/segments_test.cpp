// The beams of game frames: the ship at its sixteenths, and a whole seeded game whose every
// frame's beams agree with its pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <SDL.h>

#include "game/random.h"
#include "beam_check.h"
#include "fixture.h"
#include "game/draw.h"
#include "game/loop.h"
#include "game/world.h"
#include "gfx/segments.h"
#include "pixels.h"

namespace {

// A picture under the game frame on which every colour the game draws shows: no grey,
// no black, and of no colour of the ship, the shots or the texts.
void fill_background(SDL_Surface* s)
{
    for (int y = 0; y < SCREEN_H; ++y) {
        for (int x = 0; x < SCREEN_W; ++x) {
            const Uint32 v = SDL_MapRGB(s->format, static_cast<Uint8>(20 + x / 8),
                                        static_cast<Uint8>(100 + y / 4), 200);
            std::memcpy(static_cast<Uint8*>(s->pixels) + y * s->pitch + 4 * x, &v, sizeof v);
        }
    }
}

SDL_Surface* canvas;      // the screen of these tests: 8 bits a component
SDL_Surface* background;

class GameBeamsTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (canvas == nullptr) {
            canvas = make_surface(4);
            background = make_surface(4);
            ASSERT_NE(background, nullptr) << SDL_GetError();
            fill_background(background);
        }
        screen = canvas;
        bkgd = background;
        // Spent slots: a fresh slot would be drawn as a shot, with random sparks.
        for (bullet_rec& b : world.bullets) {
            b.timer = -1;
        }
    }
};

// The ship is drawn first, its four edges before anything else.
constexpr int SHIP_BEAMS = 4;

struct ship_frame {
    line_segment edges[SHIP_BEAMS];
};

// One game picture with the ship at (x, y) in sixteenths of a pixel, pointing up.
ship_frame draw_ship_at(game_screen& loop, int32_t x, int32_t y)
{
    world.ship = {x, y, 0, 0, 90};
    clear_segments();
    draw_game_background();
    draw_game_picture(loop);
    ship_frame f{};
    EXPECT_GE(frame_segments.count, SHIP_BEAMS);
    std::memcpy(f.edges, frame_segments.segments, sizeof f.edges);
    return f;
}

// (100, 120) and the same pixel plus 5/16 and 9/16: the same pixels, the beams moved by
// exactly that much. The nose, 12 pixels up, is (0, 12 * 16) from the centre; the left
// corner, 6 pixels out at 225 degrees, (-4.01, -4.01) pixels, is drawn at (-5, +5) and
// kept at (-65, +65) sixteenths.
TEST_F(GameBeamsTest, TheShipIsRecordedAtItsSixteenthsOfAPixel)
{
    const ship_frame whole = draw_ship_at(loop, 16 * 100, 16 * 120);
    SDL_Surface* const pixels = make_surface(4);
    ASSERT_NE(pixels, nullptr);
    std::memcpy(pixels->pixels, screen->pixels, static_cast<size_t>(screen->pitch) * SCREEN_H);
    const ship_frame moved = draw_ship_at(loop, 16 * 100 + 5, 16 * 120 + 9);
    EXPECT_TRUE(same_pixels(screen, pixels, 0, 0, SCREEN_W, SCREEN_H)) << "the pixel look is the same";
    SDL_FreeSurface(pixels);

    const line_segment& first = whole.edges[0];
    EXPECT_EQ(first.x1, 1608);
    EXPECT_EQ(first.y1, 1928 - 192);
    EXPECT_EQ(first.x2, 1608 - 65);
    EXPECT_EQ(first.y2, 1928 + 65);
    for (int i = 0; i < SHIP_BEAMS; ++i) {
        SCOPED_TRACE(i);
        const line_segment& a = whole.edges[i];
        const line_segment& b = moved.edges[i];
        EXPECT_EQ(b.x1 - a.x1, 5);
        EXPECT_EQ(b.y1 - a.y1, 9);
        EXPECT_EQ(b.x2 - a.x2, 5);
        EXPECT_EQ(b.y2 - a.y2, 9);
        EXPECT_EQ(std::memcmp(&a.color, &b.color, sizeof a.color), 0);
    }
    EXPECT_EQ(whole.edges[1].color.b, 192) << "the dark edge";
}

TEST_F(GameBeamsTest, TheThrustStartsAtTheShipsSixteenths)
{
    loop.up_held = 1;
    world.ship = {16 * 100 + 5, 16 * 120 + 9, 0, 0, 90};
    clear_segments();
    draw_game_picture(loop);
    ASSERT_GT(frame_segments.count, SHIP_BEAMS);
    const line_segment& flame = frame_segments.segments[SHIP_BEAMS];
    EXPECT_EQ(flame.x1, 1613);
    EXPECT_EQ(flame.y1, 1937);
    EXPECT_EQ(flame.color.r, 255);
}

TEST_F(GameBeamsTest, AGameFrameIsMarkedAsDrawnOverTheBackground)
{
    clear_segments();
    draw_game_picture(loop);
    EXPECT_EQ(frame_segments.over_background, 0) << "only the background marks it";
    draw_game_background();
    EXPECT_EQ(frame_segments.over_background, 1);
    clear_segments();
    game_frame(loop, queued_input());
    EXPECT_EQ(frame_segments.over_background, 1);
    EXPECT_GT(frame_segments.count, 0);
}

// A key held over a range of frames of the scripted play.
struct held_key {
    SDLKey key;
    int from, to;
};

// A game from its start to its end: the ship flies through the edges, shoots, breaks
// rocks, is hit twice, and GAME OVER shrinks through the last fall.
TEST_F(GameBeamsTest, EveryFrameOfASeededGameAgreesWithItsPixels)
{
    world.game_pending = 0;
    seed_random(7);
    enter();
    world.lives = 2;
    const held_key script[] = {
        {SDLK_UP, 0, 150}, {SDLK_RIGHT, 30, 45}, {SDLK_UP, 170, 400}, {SDLK_LEFT, 200, 215},
        {SDLK_UP, 420, 700}, {SDLK_RIGHT, 430, 450},
    };
    constexpr int MOST_FRAMES = 1000;
    int frames = 0;
    int with_debris = 0;
    int edges_crossed = 0;
    int ship_lost = 0;
    int game_over = 0;
    bool ended = false;
    while (!ended && frames < MOST_FRAMES) {
        for (const held_key& k : script) {
            if (frames == k.from) {
                push_key(SDL_KEYDOWN, k.key);
            } else if (frames == k.to) {
                push_key(SDL_KEYUP, k.key);
            }
        }
        if (frames % 9 == 0) {
            push_key(SDL_KEYDOWN, SDLK_SPACE);
        }
        const ship_rec before = world.ship;
        clear_segments();
        ended = game_frame(loop, queued_input());
        const beam_agreement a = check_beams(screen, bkgd);
        ASSERT_EQ(a.faults, "") << "frame " << frames;
        ASSERT_GT(a.lit, 0) << "frame " << frames;

        bool debris = false;
        for (const bit_rec& b : world.bits) {
            debris = debris || b.timer > 0;
        }
        with_debris += debris ? 1 : 0;
        const bool crossed = std::abs(world.ship.x - before.x) > SHIP_UNITS_W / 2 ||
                             std::abs(world.ship.y - before.y) > SHIP_UNITS_H / 2;
        edges_crossed += crossed && world.player_alive ? 1 : 0;
        ship_lost += world.player_alive ? 0 : 1;
        game_over += !world.player_alive && world.lives == 0 ? 1 : 0;
        ++frames;
    }
    EXPECT_TRUE(ended) << "the game is over within " << MOST_FRAMES << " frames";
    EXPECT_GT(with_debris, 0);
    EXPECT_GT(edges_crossed, 0);
    EXPECT_GT(ship_lost, game_over) << "a life lost before the last";
    EXPECT_GT(game_over, 0);
}

} // namespace
