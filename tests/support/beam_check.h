// Whether a frame's recorded beams and its pixels show the same lines.
#pragma once

#include <string>

#include <SDL.h>

// Distances in sixteenths of a pixel, the beams' unit, across or down, whichever is farther.
struct beam_agreement {
    std::string faults;      // "" when beams and pixels agree, else the first disagreements
    double farthest_pixel;   // the farthest a lit pixel lies from a beam of its colour
    double farthest_beam;    // the farthest a point of a beam lies from a changed pixel
    int lit;                 // pixels of a drawn colour
    int segments;
};

// Compares the frame drawn into `frame` with the frame's beams. `empty` is the same
// frame with nothing drawn (the background, or black), in the same format: a lit pixel
// differs from it and is not black, as shadows are. Every lit pixel must lie near a
// beam of its colour, and every point along every beam near a changed pixel (lit or
// shadow: later drawing may cover a line with its shadow). Near: within one pixel
// across or down, whichever is farther, of a beam between pixel centres; a beam with
// finer ends, which the pixels round, is allowed two pixels more.
beam_agreement check_beams(const SDL_Surface* frame, const SDL_Surface* empty);
