// How the frame is shown on a display larger than it: as the exact 320 x 240 pixels, each
// a square block (the pixel look, the default), or as beams drawn at the display's own
// resolution (the beam look). The screens draw the same frame either way.
#pragma once

enum look_kind : int {
    LOOK_PIXELS = 0,
    LOOK_BEAMS = 1,
};

// The look of this run; the platform shows each frame in it.
extern int look;

// LOOK_PIXELS for "pixels", LOOK_BEAMS for "beams", -1 for any other text.
int parse_look(const char* text);

// "pixels" or "beams": the word a choice is kept and asked for as.
const char* look_name(int kind);

// At start-up: STARSHARDS_LOOK where it names a look (any other value, one warning line),
// else the choice the platform kept from an earlier run, else the pixel look.
void choose_look();

// F10: the other look, kept by the platform for the next run.
void switch_look();
