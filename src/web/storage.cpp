// The saved game in the browser: the home folder kept in IndexedDB, read when the page
// loads, and the state file put back into it after every save.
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
    var dir = UTF8ToString(home);
    FS.mkdirTree(dir);
    FS.mount(IDBFS, {}, dir);
    if (SDL.audioContext) {
        Module.attachAudio(SDL.audioContext);
    }
    FS.syncfs(true, function(err) {
        if (err) {
            console.warn("Starshards: the saved game could not be read:", err);
            _web_keep_nothing();
        }
        _web_restored();
    });
});

// A file goes to IndexedDB in one transaction placed and committed at once, not by a
// synchronisation of the whole folder, whose first steps wait for answers: a page being
// closed gets no answers, but a transaction it committed is carried out. The folders
// between the home folder and the file go with it, since a file whose folder IndexedDB
// lacks cannot be put back when the page next loads.
EM_JS(void, page_keep_file, (const char* home, const char* path, int then_end), {
    var top = UTF8ToString(home);
    var file = UTF8ToString(path);
    var db = IDBFS.dbs[top];
    var done = function(saved) {
        if (!saved) {
            console.warn("Starshards: the game could not be saved");
        }
        if (then_end) {
            Module.runEnded(saved);
        }
    };
    var paths = [file];
    for (var dir = PATH.dirname(file); dir.length > top.length; dir = PATH.dirname(dir)) {
        paths.unshift(dir);
    }
    // IDBFS reads a file of its memory at once, calling back before it returns.
    var entries = [];
    for (var i = 0; i < paths.length; ++i) {
        var failed = false;
        IDBFS.loadLocalEntry(paths[i], function(err, entry) {
            failed = !!err;
            entries.push(entry);
        });
        if (failed || !db) {
            return done(false);
        }
    }
    Module.filesKept(paths);
    var tx = db.transaction([IDBFS.DB_STORE_NAME], "readwrite");
    var store = tx.objectStore(IDBFS.DB_STORE_NAME);
    for (var j = 0; j < paths.length; ++j) {
        store.put(entries[j], paths[j]);
    }
    tx.oncomplete = function() { done(true); };
    tx.onabort = function() { done(false); };
    // Committed now, not when the page's script next waits, which a closing page may
    // never do.
    if (tx.commit) {
        tx.commit();
    }
});

// Files gone from the folder go from IndexedDB too, at the next synchronisation.
EM_JS(void, page_keep_folder, (), {
    FS.syncfs(false, function(err) {
        if (err) {
            console.warn("Starshards: the recordings could not be kept:", err);
        }
    });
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
        page_keep_file(home_folder().c_str(), path, run_over ? 1 : 0);
    } else if (run_over) {
        page_run_ended_unsaved();
    }
}

void platform_keep_replays(const char* path, bool removed)
{
    if (keep_nothing) {
        return;
    }
    page_keep_file(home_folder().c_str(), path, 0);
    if (removed) {
        page_keep_folder();
    }
}
