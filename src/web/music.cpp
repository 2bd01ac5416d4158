// The music: no browser decodes S3M, so the module goes, as it is, to the page's module
// player (libopenmpt), which loops it from the start of the music.
#include <emscripten.h>

#include "shell/platform.h"
#include "sound/sound.h"
#include "web/web.h"

namespace {

bool music_playing = false;

} // namespace

EM_JS(int, page_load_music, (const char* path), {
    try {
        Module.loadMusic(FS.readFile(UTF8ToString(path)));
        return 1;
    } catch (e) {
        return 0;
    }
});

EM_JS(void, page_start_music, (), {
    Module.startMusic();
});

EM_JS(void, page_stop_music, (), {
    Module.stopMusic();
});

EM_JS(void, page_set_music_volume, (double gain), {
    Module.setMusicVolume(gain);
});

// A file that cannot be read gives no music, and start-up its error; Emscripten's SDL
// keeps no error texts to tell why.
bool platform_load_music(const char* path)
{
    return page_load_music(path) != 0;
}

void platform_start_music()
{
    if (use_sound && !music_playing) {
        page_start_music();
        music_playing = true;
    }
}

void stop_music()
{
    if (music_playing) {
        page_stop_music();
        music_playing = false;
    }
}

void set_music_gain(double gain)
{
    page_set_music_volume(gain);
}
