// The look chosen at start-up and switched by F10.
#include "shell/look.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/platform.h"
#include "view/looks.h"

// Holds the current look as an index into LOOKS, which start-up sets from the environment or the
// platform's kept choice and F10 then steps through. Names are matched exactly, case included.
int look = LOOK_PIXELS;

int parse_look(const char* text)
{
    if (text == nullptr) {
        return -1;
    }
    for (int kind = 0; kind < LOOK_COUNT; ++kind) {
        if (std::strcmp(text, LOOKS[kind].name) == 0) {
            return kind;
        }
    }
    return -1;
}

const char* look_name(int kind)
{
    // An index outside the table gets the pixel look's name, so the -1 of parse_look is harmless
    // here.
    return LOOKS[kind >= 0 && kind < LOOK_COUNT ? kind : LOOK_PIXELS].name;
}

std::string look_names(const char* last_joiner)
{
    std::array<const char*, LOOK_COUNT> names{};
    for (int kind = 0; kind < LOOK_COUNT; ++kind) {
        names[static_cast<std::size_t>(kind)] = LOOKS[kind].name;
    }
    // The array holds pointers, so without strcmp the sort would order addresses, not text.
    std::sort(names.begin(), names.end(), [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            // Three names a, b, c joined by "or" give "a", "b" or "c"; two get no comma.
            text += i + 1 == names.size() ? std::string(" ") + last_joiner + " " : std::string(", ");
        }
        text += std::string("\"") + names[i] + "\"";
    }
    return text;
}

void choose_look()
{
    const char* asked = std::getenv("STARSHARDS_LOOK");
    if (asked != nullptr) {
        const int kind = parse_look(asked);
        if (kind >= 0) {
            // Not passed to platform_remember_look, unlike a switch by F10.
            look = kind;
            return;
        }
        std::fprintf(stderr, "Warning: STARSHARDS_LOOK must be %s; the look of the last run is taken instead.\n",
                     look_names("or").c_str());
    }
    const int kept = platform_recall_look();
    look = kept >= 0 ? kept : LOOK_PIXELS;
}

void switch_look()
{
    // The last row wraps round to row 0.
    look = (look + 1) % LOOK_COUNT;
    platform_remember_look(look);
}
