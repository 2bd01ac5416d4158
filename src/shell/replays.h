// Every game recorded: the shell begins a part when the game is entered, and keeps the
// recording in its folder when the game is left and when the run's game is saved.
#pragma once

// At start-up: the folder the recordings go to. A run that never sets it (a test of the
// run) writes none.
void open_replays();

// Just before the game is entered: a new game's recording (and the platform told that a
// new game begins), or the next part of the game's, read from the folder where a game is
// continued from an earlier run.
void begin_recorded_part();

// The recording as it stands written to its file, which the platform then keeps; the
// platform is told when it is the recording of a game that is over.
void keep_recording();
