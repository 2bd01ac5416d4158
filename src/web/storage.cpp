// The saved game in the browser: the home folder's files, which the page keeps in
// IndexedDB (storage.js), read when the page loads, and each file put back into it
// whenever the game writes it.
#include <string>

#include <emscripten.h>
#include <emscripten/html5.h>

#include "shell/platform.h"
#include "shell/run.h"
#include "web/web.h"

bool run_over = false;

// The page's audio resumes at every gesture until it runs, since a browser starts audio
// only after one.
EM_JS(void, page_open, (const char* home), {
    if (SDL.audioContext) {
        Module.attachAudio(SDL.audioContext);
    }
    Module.openStorage(UTF8ToString(home)).then(function(read) {
        if (!read) {
            _web_keep_nothing();
        }
        _web_restored();
    });
});

// The file goes to IndexedDB in a transaction placed and committed before this returns,
// as a closing page runs no more of its script.
EM_JS(void, page_keep_file, (const char* path, int then_end), {
    Module.keepFile(UTF8ToString(path)).then(function(saved) {
        if (!saved) {
            console.warn("Starshards: the game could not be saved");
        }
        if (then_end) {
            Module.runEnded(saved);
        }
    });
});

// The files removed from the folder of the one given go from IndexedDB too.
EM_JS(void, page_forget_removed, (const char* path), {
    Module.forgetRemoved(UTF8ToString(path));
});

EM_JS(void, page_say_unsaved, (), {
    Module.storageUnreadable();
});

EM_JS(void, page_run_ended_unsaved, (), {
    Module.runEnded(false);
});

namespace {

// After a failed read of the saved game the run would start from nothing, and its
// first save replace the game that the browser still keeps: it plays but keeps nothing.
bool keep_nothing = false;

// Emscripten's environment always has HOME, a folder of its own: the page keeps it.
std::string home_folder()
{
    const std::string& path = saved_game_path();
    return path.substr(0, path.rfind('/'));
}

// A browser player rarely quits: the game is kept whenever the page is hidden or left.
EM_BOOL on_visibility(int, const EmscriptenVisibilityChangeEvent* e, void*)
{
    if (e->hidden && !run_over && !watching) {
        save_game();
    }
    return EM_FALSE;
}

const char* on_leave(int, const void*, void*)
{
    if (!run_over && !watching) {
        save_game();
    }
    return nullptr;
}

} // namespace

void open_storage()
{
    page_open(home_folder().c_str());
}

void keep_game_when_the_page_is_left()
{
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, on_visibility);
    emscripten_set_beforeunload_callback(nullptr, on_leave);
}

extern "C" EMSCRIPTEN_KEEPALIVE void web_keep_nothing()
{
    keep_nothing = true;
    page_say_unsaved();
}

void platform_keep_state(const char* path)
{
    if (!keep_nothing) {
        page_keep_file(path, run_over ? 1 : 0);
    } else if (run_over) {
        page_run_ended_unsaved();
    }
}

void platform_keep_replays(const char* path, bool removed)
{
    if (keep_nothing) {
        return;
    }
    page_keep_file(path, 0);
    if (removed) {
        page_forget_removed(path);
    }
}
