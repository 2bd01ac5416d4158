// Whether a frame's recorded beams and its pixels show the same lines.
#pragma once

#include <string>

#include <SDL.h>

struct beam_agreement {
    std::string faults;  // "" when beams and pixels agree, else the first disagreements
    int lit;             // pixels of a drawn colour
};

// Compares the frame drawn into `frame` with the frame's beams. `empty` is the same
// frame with nothing drawn (the background, or black), in the same format: a lit pixel
// differs from it and is not black, as shadows are. Every lit pixel must lie near a beam
// of its colour, and every point along every beam near a changed pixel, lit or shadow
// (later drawing may cover a line with its shadow); where `empty` is black a shadow does
// not show, and a beam has only to pass near a changed pixel somewhere. Near: within a
// pixel across or down, whichever is farther, of a beam between pixel centres; a beam
// with finer ends, which the pixels round, is allowed two pixels more.
beam_agreement check_beams(const SDL_Surface* frame, const SDL_Surface* empty);
