// The stroke font: ten digits and 26 capital letters on a 2 x 3 grid.
#pragma once

#include "gfx/screen.h"

// Any character other than '0'..'9' and 'A'..'Z' draws nothing.
void draw_char(char ch, int x, int y, int size, rgb_color color);

// Every character advances the pen by size + 3 pixels.
void draw_text(const char* str, int x, int y, int size, rgb_color color);

// Centred across the screen, counting the gap after the last character.
void draw_centered_text(const char* str, int y, int size, rgb_color color);

// The text twice, the second copy one pixel right and down, which makes it bold.
void draw_bold_text(const char* str, int x, int y, int size, rgb_color color);
