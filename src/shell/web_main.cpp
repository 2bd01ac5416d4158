// The browser's entry: the saved game in IndexedDB, the music through the page's
// module player, the gamepad, and the frames stepped from the page's animation clock.
#include <algorithm>
#include <cstdint>
#include <string>

#include <sys/stat.h>
#include <sys/xattr.h>

#include <emscripten.h>
#include <emscripten/html5.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include "gfx/screen.h"
#include "shell/run.h"
#include "shell/setup.h"
#include "shell/state.h"

// ---- the frame in memory ------------------------------------------------------

// Emscripten's SDL keeps each surface in a canvas and copies it to memory and back at
// every lock: two copies and a fresh 300 KB image a frame, whose collection stalls
// the page for milliseconds. Here the screen and the background stay in memory, as
// on the desktop, and only the flip copies the finished frame to the page's canvas,
// into one image made once. Emscripten's surfaces all have 4-byte pixels, rows of
// width * 4 bytes.

namespace {

uint32_t* pixel_row(SDL_Surface* s, int y)
{
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
}

// The part of rect (the whole surface when null) that lies on the surface.
SDL_Rect clipped(const SDL_Surface* s, const SDL_Rect* rect)
{
    SDL_Rect r = rect != nullptr ? *rect : SDL_Rect{0, 0, s->w, s->h};
    const int x0 = std::max(0, r.x);
    const int y0 = std::max(0, r.y);
    const int x1 = std::min(s->w, r.x + r.w);
    const int y1 = std::min(s->h, r.y + r.h);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

} // namespace

// The image that carries each frame to the canvas, made once at start-up.
EM_JS(void, page_make_frame_image, (int w, int h), {
    Module.frameImage = Module.canvas.getContext("2d").createImageData(w, h);
});

EM_JS(void, page_show_frame, (const void* pixels), {
    var image = Module.frameImage;
    image.data.set(HEAPU8.subarray(pixels, pixels + image.data.length));
    Module.canvas.getContext("2d").putImageData(image, 0, 0);
});

// The one pixel format of Emscripten's surfaces: red in the lowest byte, opaque; the
// same value as Emscripten's own, without a call into the page's script per line.
Uint32 SDL_MapRGB(const SDL_PixelFormat*, Uint8 r, Uint8 g, Uint8 b)
{
    return Uint32(r) | Uint32(g) << 8 | Uint32(b) << 16 | 0xff000000u;
}

int SDL_LockSurface(SDL_Surface*)
{
    return 0;
}

void SDL_UnlockSurface(SDL_Surface*) {}

int SDL_FillRect(SDL_Surface* dst, const SDL_Rect* rect, Uint32 color)
{
    const SDL_Rect r = clipped(dst, rect);
    for (int y = r.y; y < r.y + r.h; ++y) {
        std::fill_n(pixel_row(dst, y) + r.x, r.w, color);
    }
    return 0;
}

int SDL_UpperBlit(SDL_Surface* src, const SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect)
{
    SDL_Rect from = clipped(src, srcrect);
    SDL_Rect to = {dstrect != nullptr ? dstrect->x : 0, dstrect != nullptr ? dstrect->y : 0,
                   from.w, from.h};
    const SDL_Rect on_dst = clipped(dst, &to);
    from.x += on_dst.x - to.x;
    from.y += on_dst.y - to.y;
    for (int y = 0; y < on_dst.h; ++y) {
        std::copy_n(pixel_row(src, from.y + y) + from.x, on_dst.w,
                    pixel_row(dst, on_dst.y + y) + on_dst.x);
    }
    if (dstrect != nullptr) {
        *dstrect = on_dst;
    }
    return 0;
}

int SDL_Flip(SDL_Surface* s)
{
    page_show_frame(s->pixels);
    return 0;
}

// The loaded image's pixels, which Emscripten has read into memory, in a surface of
// the screen's format: the display format of the desktop's SDL.
SDL_Surface* SDL_DisplayFormat(SDL_Surface* surface)
{
    const SDL_PixelFormat* f = SDL_GetVideoSurface()->format;
    SDL_Surface* copy = SDL_CreateRGBSurface(SDL_SWSURFACE, surface->w, surface->h, 32,
                                             f->Rmask, f->Gmask, f->Bmask, f->Amask);
    if (copy != nullptr) {
        SDL_UpperBlit(surface, nullptr, copy, nullptr);
    }
    return copy;
}

// No browser decodes S3M: the module is handed, as it is, to the page's module player
// (libopenmpt) when it is loaded, and the player loops it from the start of the music.
struct _Mix_Music {};

namespace {

_Mix_Music the_music;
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
Mix_Music* Mix_LoadMUS(const char* file)
{
    return page_load_music(file) ? &the_music : nullptr;
}

int Mix_PlayMusic(Mix_Music*, int)
{
    page_start_music();
    music_playing = true;
    return 0;
}

int Mix_PlayingMusic()
{
    return music_playing ? 1 : 0;
}

// The game's own level for the music, where there is no system mixer: the module
// player's gain, 0 to MIX_MAX_VOLUME. A negative volume only asks for the level.
int Mix_VolumeMusic(int volume)
{
    static int level = MIX_MAX_VOLUME;
    const int before = level;
    if (volume >= 0) {
        level = std::min(volume, MIX_MAX_VOLUME);
        page_set_music_volume(static_cast<double>(level) / MIX_MAX_VOLUME);
    }
    return before;
}

int Mix_HaltMusic()
{
    if (music_playing) {
        page_stop_music();
        music_playing = false;
    }
    return 0;
}

// ---- the saved game ----------------------------------------------------------

// Emscripten's file system keeps no extended attributes, and has no call to list them.
ssize_t listxattr(const char*, char*, size_t)
{
    return 0;
}

namespace {

std::string home_path;
std::string state_path;
bool run_over = false;

} // namespace

// The home folder is kept in IndexedDB; the page's audio resumes at every gesture
// until it runs, since a browser starts audio only after one.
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
        }
        _web_restored();
    });
});

// The state file goes to IndexedDB in one transaction placed and committed at once,
// not by a synchronisation of the whole folder, whose first steps wait for answers:
// a page being closed gets no answers, but a transaction it committed is carried out.
EM_JS(void, page_keep_file, (const char* home, const char* path, int then_end), {
    var file = UTF8ToString(path);
    var db = IDBFS.dbs[UTF8ToString(home)];
    var done = function(saved) {
        if (!saved) {
            console.warn("Starshards: the game could not be saved");
        }
        if (then_end) {
            Module.runEnded(saved);
        }
    };
    IDBFS.loadLocalEntry(file, function(err, entry) {
        if (err || !db) {
            return done(false);
        }
        var tx = db.transaction([IDBFS.DB_STORE_NAME], "readwrite");
        tx.objectStore(IDBFS.DB_STORE_NAME).put(entry, file);
        tx.oncomplete = function() { done(true); };
        tx.onabort = function() { done(false); };
        // Committed now, not when the page's script next waits, which a closing
        // page may never do.
        if (tx.commit) {
            tx.commit();
        }
    });
});

namespace {

void save_game(bool then_end)
{
    save_state(state_path.c_str());
    page_keep_file(home_path.c_str(), state_path.c_str(), then_end ? 1 : 0);
}

// A browser player rarely quits: the game is kept whenever the page is hidden or left.
EM_BOOL on_visibility(int, const EmscriptenVisibilityChangeEvent* e, void*)
{
    if (e->hidden && !run_over) {
        save_game(false);
    }
    return EM_FALSE;
}

const char* on_leave(int, const void*, void*)
{
    if (!run_over) {
        save_game(false);
    }
    return nullptr;
}

} // namespace

// ---- the gamepad -------------------------------------------------------------

// The pad, read each step, as presses and releases of the keyboard's keys, so that it
// plays as the keyboard does. A control presses the key of the screen it was pressed
// on and lets go of that same key, so a button held across a change of screen does
// not press again on the new one. Buttons of the browser's standard layout; a pad the
// browser does not know is read by its own numbers, as SDL reads it on Linux.
EM_JS(void, page_read_pad, (int on_title), {
    var pads = navigator.getGamepads ? navigator.getGamepads() : [];
    var pad = null;
    for (var p = 0; p < pads.length && !pad; p++) {
        if (pads[p] && pads[p].connected) {
            pad = pads[p];
        }
    }
    var standard = pad !== null && pad.mapping === "standard";
    var pressed = function(n) {
        return pad !== null && n < pad.buttons.length && pad.buttons[n].pressed;
    };
    var stick = pad !== null && pad.axes.length > 0 ? pad.axes[0] : 0;
    // Each control with its key on the title screen and in the game, 0 for none, as
    // the browser's key codes: 13 Return, 27 Escape, 32 Space, 37 to 39 the arrows;
    // 160 and 161 stand for the left shift (volume up) and the right (volume down).
    var controls = [
        [stick < -0.5 || (standard && pressed(14)), 0, 37],
        [stick > 0.5 || (standard && pressed(15)), 0, 39],
        [pressed(0), 32, 38],
        [pressed(1), 32, 32],
        [pressed(2), 0, 13],
        [pressed(4), 161, 161],
        [pressed(5), 160, 160],
        [pressed(standard ? 8 : 6), 27, 27],
        [pressed(standard ? 9 : 7), 32, 27],
    ];
    var held = Module.padHeld || (Module.padHeld = []);
    var holders = Module.padHolders || (Module.padHolders = {});
    var send = function(type, code) {
        var shift = code >= 160;
        SDL.events.push({type: type, keyCode: shift ? 16 : code, location: shift ? code - 159 : 0});
    };
    for (var i = 0; i < controls.length; i++) {
        var key;
        if (controls[i][0] && held[i] === undefined) {
            key = held[i] = controls[i][on_title ? 1 : 2];
            holders[key] = (holders[key] || 0) + 1;
            if (key && holders[key] === 1) {
                send("keydown", key);
            }
        } else if (!controls[i][0] && held[i] !== undefined) {
            key = held[i];
            held[i] = undefined;
            holders[key] -= 1;
            if (key && holders[key] === 0) {
                send("keyup", key);
            }
        }
    }
});

// ---- the run ---------------------------------------------------------------

EM_JS(void, page_frame_shown, (), {
    Module.frameShown();
});

// Emscripten's SDL keeps every key from the page while it listens; a run that is over
// gives them back, so that they press the page's buttons.
EM_JS(void, page_release_keys, (), {
    var from = Module.keyboardListeningElement || document;
    ["keydown", "keyup", "keypress"].forEach(function(type) {
        from.removeEventListener(type, SDL.receiveEvent);
    });
});

namespace {

constexpr double STEP_MS = FRAME_MS;
// After a pause longer than this (a hidden page gets no frames) the clock starts
// afresh instead of making the game run to catch up.
constexpr double LONGEST_CATCH_UP_MS = 250.0;

double clock_start = 0.0;
unsigned steps_run = 0;
bool frame_shown = false;

// Whether the coming frame is the title screen's: the screen on, or the next one
// when the last frame ended it.
bool title_comes()
{
    switch (run.on) {
    case RUN_START: return true;
    case RUN_TITLE: return run.ended == 0;
    case RUN_GAME:  return run.ended != 0;
    default:        return false;
    }
}

// One frame of the run; false when the run is over.
bool step()
{
    page_read_pad(title_comes() ? 1 : 0);
    return run_frame();
}

void end_run()
{
    run_over = true;
    emscripten_cancel_main_loop();
    page_release_keys();
    Mix_HaltMusic();
    save_game(true);
}

// Called at the page's own pace (its display's refresh): runs every step that is
// due by the wall clock, so the game steps 50 times a second and the newest shows.
void on_page_frame()
{
    const double now = emscripten_get_now();
    if (now - clock_start > STEP_MS * steps_run + LONGEST_CATCH_UP_MS) {
        clock_start = now - STEP_MS * steps_run;
    }
    while (STEP_MS * steps_run <= now - clock_start) {
        ++steps_run;
        if (!step()) {
            end_run();
            return;
        }
    }
    if (!frame_shown) {
        frame_shown = true;
        page_frame_shown();
    }
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void web_restored()
{
    load_state(state_path.c_str());
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, on_visibility);
    emscripten_set_beforeunload_callback(nullptr, on_leave);
    clock_start = emscripten_get_now();
    emscripten_set_main_loop(on_page_frame, 0, 0);
}

// The steps run so far, for the page's tests of the pace.
EMSCRIPTEN_KEEPALIVE unsigned web_steps_run()
{
    return steps_run;
}

} // extern "C"

int main(int argc, char** argv)
{
    // Emscripten starts a program with the umask 0777, which would make the saved
    // game a file that no one may read back.
    umask(022);
    start_program(argc, argv);

    // Emscripten's environment always has HOME, a folder of its own: the page keeps it.
    state_path = state_file_path();
    home_path = state_path.substr(0, state_path.rfind('/'));
    page_make_frame_image(screen->w, screen->h);
    page_open(home_path.c_str());
    return 0;
}
