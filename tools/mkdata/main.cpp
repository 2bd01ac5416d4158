// Writes every data file of the game under the directory given on the command line.
#include <cstdio>
#include <string>

#include "effects.h"
#include "files.h"
#include "image.h"
#include "music.h"
#include "shell/data_paths.h"

namespace {

// Where a file the game reads from `path` goes under the output directory.
std::string under(const std::string& root, const char* path)
{
    return root + (path + DATA_DIR_LENGTH);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::string root = std::string(argv[1]) + "/";
    using namespace mkdata;
    write_file(under(root, BACKGROUND_PATH),
               encode_bmp(paint_background(), BACKGROUND_W, BACKGROUND_H));
    for (int i = 0; i < NUM_EFFECTS; ++i) {
        write_file(under(root, sound_names[i]), encode_wav(make_effect(i), EFFECT_RATE));
    }
    write_file(under(root, mus_game_name), make_music());
    return 0;
}
