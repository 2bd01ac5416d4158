// The look kept between visits in the page's local storage, under the game's own key.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <emscripten.h>

#include "shell/look.h"
#include "shell/platform.h"

namespace {

// Longer than any look's name: a longer text is no look.
constexpr int KEPT_BYTES = 16;

} // namespace

// The kept text, cut to the buffer, and its whole length in UTF-8 bytes; -1 where nothing
// is kept, or where the browser keeps no local storage for the page.
EM_JS(int, page_recall_look, (char* text, int size), {
    try {
        var kept = localStorage.getItem("starshards-look");
        if (kept !== null) {
            stringToUTF8(kept, text, size);
            return lengthBytesUTF8(kept);
        }
    } catch (e) {
    }
    return -1;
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
    const int length = page_recall_look(text, KEPT_BYTES);
    if (length < 0) {
        return -1;
    }
    // The name is the whole text: one cut short, or with a NUL character in it, is another.
    const int kind = std::strlen(text) == static_cast<std::size_t>(length) ? parse_look(text) : -1;
    if (kind < 0) {
        std::fprintf(stderr, "Warning: the kept look says neither %s; it is ignored.\n", look_names("nor").c_str());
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
