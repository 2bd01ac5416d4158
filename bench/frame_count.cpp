// Runs a number of frames of one kind, for counting their instructions under callgrind.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <SDL.h>

#include "bench_world.h"
#include "game/world.h"

namespace {

// Not inlined, so that callgrind can collect exactly the frames: the world is
// restored outside.
__attribute__((noinline)) void counted_game_frame(game_screen& loop, bool worst)
{
    if (worst) {
        worst_frame(loop);
    } else {
        game_step(loop);
    }
}

__attribute__((noinline)) void counted_title_frame(title_screen& t)
{
    title_step(t);
}

int usage()
{
    std::fprintf(stderr, "usage: frame_count worst|typical|title|rocks-N FRAMES [BPP [PICTURE.bmp]]\n");
    return 2;
}

// Runs the frames; the picture of the last one goes to argv[4] when given.
int run(int argc, char** argv)
{
    if (argc < 3) {
        return usage();
    }
    const char* kind = argv[1];
    const int frames = std::atoi(argv[2]);
    open_display(argc > 3 ? std::atoi(argv[3]) : 16);
    if (std::strcmp(kind, "title") == 0) {
        title_screen t;
        set_title_home(t);
        for (int i = 0; i < frames; ++i) {
            counted_title_frame(t);
        }
        return 0;
    }
    game_screen loop;
    const bool worst = std::strcmp(kind, "worst") == 0;
    if (worst) {
        set_worst_case(loop);
    } else if (std::strcmp(kind, "typical") == 0) {
        set_typical(loop);
    } else if (std::strncmp(kind, "rocks-", 6) == 0) {
        set_rocks(loop, std::atoi(kind + 6));
    } else {
        return usage();
    }
    for (int i = 0; i < frames; ++i) {
        restore_world(loop);
        counted_game_frame(loop, worst);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const int status = run(argc, argv);
    if (status == 0 && argc > 4 && SDL_SaveBMP(screen, argv[4]) != 0) {
        return 1;
    }
    return status;
}
