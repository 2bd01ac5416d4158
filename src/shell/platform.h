// What a platform does for the run. Each platform implements every call below once, in
// its own room (src/desktop/, which is also the handheld's, and src/web/, the browser's),
// and each build links exactly one of them; the shell and everything under it know only
// these declarations.
#pragma once

#include <cstdint>

#include <SDL.h>


// Opens the display that shows the frame, fullscreen where asked for and offered (after
// one warning line where it is not), and points `screen` at the frame that the screens
// draw into. SDL's video is up. False when no display can be had.
bool platform_open_display(bool fullscreen);

// Shows the finished frame.
void platform_show_frame();

// Milliseconds since SDL started, and a sleep of that many.
uint32_t platform_ticks();
void platform_sleep(uint32_t ms);

// What an event of SDL's queue is to the platform, which alone knows its display and
// its window; the shell decides what that means on the screen that is on.
enum platform_event_kind : int {
    PLATFORM_NOT_MINE,   // not the platform's: the shell reads the event itself
    PLATFORM_TAKEN,      // dealt with here (a mode key, a new size, a click off the frame)
    PLATFORM_LEFT,       // the player left the window or the page: the focus is lost
    PLATFORM_KEYS_LOST,  // the platform's own switch may have swallowed held keys' releases
    PLATFORM_CLICK,      // a mouse button on the frame, at the frame's pixel x, y
    PLATFORM_CLOSED,     // no display is left: the run must end
};

struct platform_event {
    int kind;  // platform_event_kind
    int x, y;  // PLATFORM_CLICK: the frame's pixel under the pointer
};

platform_event platform_take_event(const SDL_Event& event);

// After the frame's last event: true when that left no display, and the run must end.
bool platform_end_input();

// The pointer shows where it is of use: over the title screen, whose menu is clicked.
void platform_show_pointer(bool on_title);

// The game's music: loaded at start-up (false when the file cannot be read), then started
// with the first game and looped from then on.
bool platform_load_music(const char* path);
void platform_start_music();

// The state file at this path was just written: the platform keeps it where the next run
// will find it.
void platform_keep_state(const char* path);

// The recording at this path was just written, and older ones removed from its folder
// where `removed` says so: the platform keeps the folder as it now is.
void platform_keep_replays(const char* path, bool removed);

// A new game begins (just before it is entered), and a game is over, its recording kept
// at this path: where a score board is at hand, the game can be sent to it.
void platform_game_begun();
void platform_game_over(const char* path);

// The look chosen in an earlier run (a look_kind), or -1 where none is kept; a kept
// choice that names no look is ignored after one warning line. And the keeping of a new
// choice, for the next run; where it cannot be kept, one warning line and play goes on.
int platform_recall_look();
void platform_remember_look(int kind);
