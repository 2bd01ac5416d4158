// starshards-replay watch: a recording shown in the game's own window, with its sound.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

#include "record/play.h"
#include "replay/commands.h"
#include "shell/run.h"
#include "shell/setup.h"

namespace {

recording watched;

} // namespace

int watch_command(int argc, char** argv)
{
    // The game's own options, for the window and the sound, then the file.
    std::vector<char*> game_argv = {const_cast<char*>("starshards-replay")};
    const char* path = nullptr;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--fullscreen") == 0 || std::strcmp(argv[i], "--nosound") == 0) {
            game_argv.push_back(argv[i]);
        } else if (path == nullptr && (argv[i][0] != '-' || argv[i][1] == '\0')) {
            path = argv[i];
        } else {
            path = nullptr;
            break;
        }
    }
    if (path == nullptr) {
        std::fputs("Usage: starshards-replay watch [--fullscreen] [--nosound] FILE\n", stderr);
        return 2;
    }
    if (const char* bad = read_recording(path, watched)) {
        std::printf("%s: not a replay: %s\n", path, bad);
        return 1;
    }
    // A recording that cannot be played here (other rules, another generator) is refused
    // before a window opens, as a file that is none is.
    replay_player probe;
    replay_begin(probe, watched);
    if (probe.status != REPLAY_PLAYING) {
        std::printf("%s: not a replay: %s\n", path, probe.why);
        return 1;
    }
    // The game's data files are read from the folder that holds data/; the file above
    // was read from where the player stands.
    if (const char* data = std::getenv("STARSHARDS_DATA_PARENT"); data != nullptr && chdir(data) != 0) {
        std::perror(data);
        return 1;
    }
    game_argv.push_back(nullptr);
    SDL_ShowCursor(0);
    setup(static_cast<int>(game_argv.size()) - 1, game_argv.data());
    const char* why = nullptr;
    if (!start_watching(watched, why)) {
        std::printf("%s: not a replay: %s\n", path, why);
        SDL_Quit();
        return 1;
    }
    while (run_frame()) {
        pace(run.frame_start);
    }
    SDL_Quit();
    return 0;
}
