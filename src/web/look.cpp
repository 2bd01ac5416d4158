// The look kept between visits in the page's local storage, under the game's own key.
#include <cstdio>

#include <emscripten.h>

#include "shell/look.h"
#include "shell/platform.h"

namespace {

// Longer than any look's name: a longer text is no look.
constexpr int KEPT_BYTES = 16;

} // namespace

// The kept text, cut to the buffer; false where nothing is kept, or where the browser
// keeps no local storage for the page.
EM_JS(int, page_recall_look, (char* text, int size), {
    try {
        var kept = localStorage.getItem("starshards-look");
        if (kept !== null) {
            stringToUTF8(kept, text, size);
            return 1;
        }
    } catch (e) {
    }
    return 0;
});

// The page's look button shows the look of the run.
EM_JS(void, page_show_look, (const char* name), {
    if (Module.lookShown) {
        Module.lookShown(UTF8ToString(name));
    }
});

EM_JS(void, page_remember_look, (const char* name), {
    try {
        localStorage.setItem("starshards-look", UTF8ToString(name));
    } catch (e) {
        console.warn("Starshards: the look is not kept for the next visit:", e);
    }
});

namespace {

int recalled_look()
{
    char text[KEPT_BYTES] = {};
    if (page_recall_look(text, KEPT_BYTES) == 0) {
        return -1;
    }
    const int kind = parse_look(text);
    if (kind < 0) {
        std::fprintf(stderr, "Warning: the kept look says neither \"beams\" nor \"pixels\"; it is ignored.\n");
    }
    return kind;
}

} // namespace

// Start-up takes the kept look: the page's button shows it.
int platform_recall_look()
{
    const int kind = recalled_look();
    page_show_look(look_name(kind >= 0 ? kind : LOOK_PIXELS));
    return kind;
}

void platform_remember_look(int kind)
{
    page_remember_look(look_name(kind));
    page_show_look(look_name(kind));
}

// The page's look button: as F10.
extern "C" EMSCRIPTEN_KEEPALIVE void web_switch_look()
{
    switch_look();
}
