// What a platform does for the run. Each platform implements every call below once, in
// its own room (src/desktop/, which is also the handheld's, and src/web/, the browser's),
// and each build links exactly one of them; the shell and everything under it know only
// these declarations.
#pragma once

#include <cstdint>

#include <SDL.h>

#include "game/input.h"
#include "shell/input.h"

// Opens the display that shows the frame, fullscreen where asked for and offered (after
// one warning line where it is not), and points `screen` at the frame that the screens
// draw into. SDL's video is up. False when no display can be had.
bool platform_open_display(bool fullscreen);

// Shows the finished frame.
void platform_show_frame();

// Milliseconds since SDL started, and a sleep of that many.
uint32_t platform_ticks();
void platform_sleep(uint32_t ms);

// An event of SDL's queue that only this platform sends or acts on itself (its display's
// keys and changes, the focus, a click on a frame shown at another size); true when it is
// taken care of here, and what it stands for, if anything, is in the frame's input.
bool platform_take_event(event_state& s, frame_input& in, const SDL_Event& event, bool in_game);

// After the frame's last event.
void platform_end_input(frame_input& in);

// The pointer shows where it is of use: over the title screen, whose menu is clicked.
void platform_show_pointer(bool on_title);

// The game's music: loaded at start-up (false when the file cannot be read), then started
// with the first game and looped from then on.
bool platform_load_music(const char* path);
void platform_start_music();

// The state file at this path was just written: the platform keeps it where the next run
// will find it.
void platform_keep_state(const char* path);

// The look chosen in an earlier run (a look_kind), or -1 where none is kept; a kept
// choice that names no look is ignored after one warning line. And the keeping of a new
// choice, for the next run; where it cannot be kept, one warning line and play goes on.
int platform_recall_look();
void platform_remember_look(int kind);
