// Shared set-up of the game tests: SDL on its dummy drivers, test chunks, hand-made worlds.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include "game/loop.h"
#include "game/world.h"
#include "sdl_events.h"
#include "test_sounds.h"

// Video on a 320 x 240 display, audio on a mixer with no sound card, both once per process.
bool open_test_sdl();

SDL_Surface* test_display();
// A plain background of the display's format, one colour all over.
SDL_Surface* test_background();

void flush_events();

// A still rock of plain shape: no motion and no spin.
void place_rock(int slot, int x, int y, int size);

// Pixel (x, y) of a surface as 8-bit components.
SDL_Color pixel_at(SDL_Surface* surface, int x, int y);
// True when no pixel of the rectangle differs between the two surfaces (same format).
bool same_pixels(SDL_Surface* a, SDL_Surface* b, int x0, int y0, int x1, int y1);

// A world at rest on the display: the ship alive at the centre pointing up, three
// lives, level 1, sound off, every slot free, a game pending and the event queue empty.
class GameTest : public ::testing::Test {
protected:
    void SetUp() override;

    // Continues the hand-made world, so that nothing random is placed.
    void enter() { game_enter(loop); }
    void frames(int n);

    game_screen loop{};
};
