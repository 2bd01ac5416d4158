// A recording watched as the game showed it: its frames played at the game's pace, with
// their sound, in the window or page the game would have.
#pragma once

#include "game/input.h"
#include "record/play.h"

// Space pauses, Right held runs four frames for one, Escape (or a quit) ends; when the
// recording is over its last frame stays until a key.
struct watch_state {
    replay_player player;
    int paused;
    int fast;
    int over;   // the recording has been played out
    int done;   // the watching ends after this frame
};

// Starts the run as a watching of the recording (which must outlive the run) in place
// of the title screen and the game; false, with nothing changed, where it cannot be
// played here (player.why says why).
bool start_watching(const recording& r, const char*& why);

// One frame of the watching: the keys, then up to four of the recording's frames drawn
// into the screen, or the frame that stands; true when the watching ends after it.
bool watch_frame(watch_state& w, const frame_input& input);
