// The picture of a game frame: background, ship, shots, rocks, debris, texts and icons.
#pragma once

#include "game/loop.h"
#include "game/world.h"

// A rock's six-cornered outline, every edge in a grey that follows the rotation.
void draw_asteroid(int size, int x, int y, int angle, const shape_point shape[SHAPE_POINTS]);

// Copies the background over the whole screen, and marks the frame's beams as drawn over it.
void draw_game_background();

// Everything on top of the background, from the ship up to GAME OVER; reads the
// loop's frame_count and up_held and counts the zoom message down.
void draw_game_picture(const game_screen& loop);
