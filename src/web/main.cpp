// The browser's entry: start-up, the saved game read from the page's storage, then the
// frames stepped from the page's animation clock at 50 a second until the run ends; a
// recording that the page gives is watched in place of the title screen and the game.
#include <cstdint>
#include <memory>
#include <vector>

#include <sys/stat.h>

#include <emscripten.h>

#include <SDL.h>

#include "record/recording.h"
#include "shell/pad.h"
#include "shell/platform.h"
#include "shell/run.h"
#include "shell/setup.h"
#include "web/web.h"

EM_JS(void, page_frame_shown, (), {
    Module.frameShown();
});

// True where the page starts the steps itself (web_start), once it has read the
// recording that it was asked to show.
EM_JS(int, page_restored, (), {
    return Module.restored() ? 1 : 0;
});

EM_JS(void, page_watch_over, (), {
    Module.watchOver();
});

EM_JS(void, page_watch_ended, (), {
    Module.watchEnded();
});

// Emscripten's SDL keeps every key from the page while it listens; a run that is over
// gives them back, so that they press the page's buttons.
EM_JS(void, page_release_keys, (), {
    var from = Module.keyboardListeningElement || document;
    ["keydown", "keyup", "keypress"].forEach(function(type) {
        from.removeEventListener(type, SDL.receiveEvent);
    });
});

// And takes them again for a recording watched after the run.
EM_JS(void, page_take_keys, (), {
    var from = Module.keyboardListeningElement || document;
    ["keydown", "keyup", "keypress"].forEach(function(type) {
        from.addEventListener(type, SDL.receiveEvent);
    });
});

namespace {

constexpr double STEP_MS = FRAME_MS;
// The most steps one animation frame runs: enough for 50 a second on a display of
// 17 Hz or more. A frame that comes late (an uneven display, a busy machine) leaves
// what it could not run to the next ones, which on a display of 20 Hz make up less
// than half a step each, so a few late frames in a row may leave up to a quarter of a
// second behind; after a longer pause (a stalled page, a hidden one that gets no
// frames) the clock starts afresh, as the game never runs frames that nobody sees to
// catch up.
constexpr unsigned MOST_STEPS_A_FRAME = 3;
constexpr unsigned LONGEST_LAG_STEPS = 12;

double clock_start = 0.0;
unsigned steps_run = 0;
bool frame_shown = false;
bool watch_over_told = false;

// The recording watched and the one read next, so that a file refused while another is
// watched leaves that one whole, each made when first needed (a recording's record is
// megabytes, which a page that watches none never takes); the bytes the page gives.
std::unique_ptr<recording> recordings[2];
int watched = 0;
std::vector<uint8_t> given;

// One frame of the run; false when the run is over.
bool step()
{
    read_pad();
    return run_frame();
}

// The world of a watching is the recording's: the player's game was kept before it.
void end_run()
{
    run_over = true;
    emscripten_cancel_main_loop();
    page_release_keys();
    stop_music();
    if (watching) {
        page_watch_ended();
    } else {
        note_kept_world();
        save_game();
    }
}

// Called at the page's own pace (its display's refresh): runs every step that is
// due by the wall clock, so the game steps 50 times a second and the newest shows.
void on_page_frame()
{
    const double now = emscripten_get_now();
    if (now - clock_start >= STEP_MS * (steps_run + LONGEST_LAG_STEPS)) {
        clock_start = now - STEP_MS * steps_run;
    }
    for (unsigned n = 0; n < MOST_STEPS_A_FRAME && STEP_MS * steps_run <= now - clock_start; ++n) {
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
    if (watching && run.watch.over && !watch_over_told) {
        watch_over_told = true;
        page_watch_over();
    }
}

// The steps from now on, the clock going on from the steps already run.
void start_steps()
{
    clock_start = emscripten_get_now() - STEP_MS * steps_run;
    emscripten_set_main_loop(on_page_frame, 0, 0);
}

} // namespace

bool watching = false;

// The browser's clock; the page's animation frames pace the run, so nothing waits.
uint32_t platform_ticks()
{
    return SDL_GetTicks();
}

void platform_sleep(uint32_t) {}

// The page losing the focus, or hidden behind another tab, is leaving it, as leaving a
// desktop's window is. The page's own size is the page's concern.
platform_event platform_take_event(const SDL_Event& event)
{
    if (event.type == SDL_WINDOWEVENT) {
        const int what = event.window.event;
        const bool left = what == SDL_WINDOWEVENT_FOCUS_LOST || what == SDL_WINDOWEVENT_HIDDEN;
        return {left ? PLATFORM_LEFT : PLATFORM_TAKEN, 0, 0};
    }
    return {event.type == SDL_VIDEORESIZE ? PLATFORM_TAKEN : PLATFORM_NOT_MINE, 0, 0};
}

bool platform_end_input()
{
    return false;
}

extern "C" {

EMSCRIPTEN_KEEPALIVE void web_restored()
{
    restore_game();
    keep_game_when_the_page_is_left();
    if (!page_restored()) {
        start_steps();
    }
}

EMSCRIPTEN_KEEPALIVE void web_start()
{
    start_steps();
}

// Room for n bytes of a recording, which web_watch then reads; null for more bytes than
// any recording has.
EMSCRIPTEN_KEEPALIVE uint8_t* web_watch_buffer(size_t n)
{
    if (n > recording_file_limit()) {
        return nullptr;
    }
    given.resize(n);
    return given.data();
}

// The bytes given watched in place of the title screen and the game, whatever is on
// (the player's game is kept first, as when the page is left), and after the run too;
// null, or why the bytes cannot be watched, the run going on as it was.
EMSCRIPTEN_KEEPALIVE const char* web_watch()
{
    std::unique_ptr<recording>& slot = recordings[1 - watched];
    if (!slot) {
        slot = std::make_unique<recording>();
    }
    recording& next = *slot;
    if (const char* bad = decode_recording(given.data(), given.size(), next)) {
        return bad;
    }
    if (!watching && !run_over && run.on != RUN_START) {
        save_game();
    }
    if (!watching) {
        note_kept_world();
    }
    const char* why = nullptr;
    if (!start_watching(next, why)) {
        return why;
    }
    watched = 1 - watched;
    watching = true;
    watch_over_told = false;
    if (run_over) {
        run_over = false;
        page_take_keys();
        start_steps();
    }
    return nullptr;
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
    open_storage();
    return 0;
}
