// What the browser's own files share: the page's storage, music and gamepad, each in its
// file of src/web/. Nothing outside this room includes it.
#pragma once

// The run is over: nothing more is saved, and the page is told when the last save is kept.
extern bool run_over;

// A recording is watched: the world is not the player's, and nothing is kept any more.
extern bool watching;

// The world as the player's game is kept now (at the run's end, before a watching),
// whose recording the list of games marks as the one that waits.
void note_kept_world();

// Has the page read the home folder's files from IndexedDB, then calls web_restored().
void open_storage();

// From a hidden or closing page on, the game is kept whenever the page is left.
void keep_game_when_the_page_is_left();

// The module player's level, 0 to 1, and its stop at the end of the run.
void set_music_gain(double gain);
void stop_music();

// The first pad's changes since the last step, put on SDL's queue as joystick events.
void read_pad();
