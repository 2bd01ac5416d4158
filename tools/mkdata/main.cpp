// Writes every data file of the game under the directory given on the command line.
#include <cstdio>
#include <string>

#include "effects.h"
#include "files.h"
#include "image.h"
#include "music.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::string root = std::string(argv[1]) + "/";
    using namespace mkdata;
    write_file(root + "images/redspot-e.bmp",
               encode_bmp(paint_background(), BACKGROUND_W, BACKGROUND_H));
    for (int i = 0; i < NUM_EFFECTS; ++i) {
        write_file(root + EFFECT_PATHS[i], encode_wav(make_effect(i), EFFECT_RATE));
    }
    write_file(root + MUSIC_PATH, make_music());
    return 0;
}
