// The shell's side of the recordings: when a part begins, and where the file goes.
#include "shell/replays.h"

#include <string>

#include "game/world.h"
#include "record/folder.h"
#include "record/recorder.h"
#include "shell/platform.h"
#include "shell/version.h"

namespace {

std::string folder;

} // namespace

void open_replays()
{
    folder = replay_folder();
}

void begin_recorded_part()
{
    const bool new_game = world.game_pending == 0;
    // A pending game is looked up in the folder only when the recorder cannot carry on its
    // recording itself, as after a restore at start-up.
    if (!new_game && !record_continues()) {
        find_continued_recording(folder);
    }
    record_part_begin(GAME_VERSION);
    if (new_game) {
        platform_game_begun();
    }
}

void keep_recording()
{
    bool removed = false;
    const std::string path = write_replay_file(folder, removed);
    // An empty path leaves the platform nothing to keep or report.
    if (!path.empty()) {
        platform_keep_replays(path.c_str(), removed);
        // A game still pending can be continued later, so its recording is kept but not reported
        // as over.
        if (world.game_pending == 0) {
            platform_game_over(path.c_str());
        }
    }
}
