// Each look's drawing, as the table of looks calls it.
#include "view/looks.h"

#include <cstdint>

#include "view/beam.h"
#include "view/scale.h"

void draw_pixel_look(const look_input& in, const look_output& out)
{
    show_scaled(in.frame, out.pixels, out.view);
}

void draw_beam_look(const look_input& in, const look_output& out)
{
    draw_beams(*in.segments, reinterpret_cast<uint32_t*>(out.pixels.pixels), out.pixels.pitch / 4);
}
