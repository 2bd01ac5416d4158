// The look chosen at start-up and switched by F10.
#include "shell/look.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "shell/platform.h"

// Holds the current look in one global, set at start-up and flipped during the run; parsing and
// naming share the same words.
int look = LOOK_PIXELS;

int parse_look(const char* text)
{
    if (text == nullptr) {
        return -1;
    }
    for (const int kind : {LOOK_PIXELS, LOOK_BEAMS}) {
        // The match is exact, case included: "Beams" gives -1.
        if (std::strcmp(text, look_name(kind)) == 0) {
            return kind;
        }
    }
    return -1;
}

const char* look_name(int kind)
{
    return kind == LOOK_BEAMS ? "beams" : "pixels";
}

void choose_look()
{
    const char* asked = std::getenv("STARSHARDS_LOOK");
    if (asked != nullptr) {
        const int kind = parse_look(asked);
        if (kind >= 0) {
            // A look from the environment is not stored, so the kept choice stays as it was until
            // switch_look runs.
            look = kind;
            return;
        }
        std::fprintf(stderr, "Warning: STARSHARDS_LOOK must be \"beams\" or \"pixels\"; "
                             "the look of the last run is taken instead.\n");
    }
    const int kept = platform_recall_look();
    // LOOK_PIXELS is 0, a valid kept choice, so the test is for negative, not zero.
    look = kept >= 0 ? kept : LOOK_PIXELS;
}

void switch_look()
{
    look = look == LOOK_BEAMS ? LOOK_PIXELS : LOOK_BEAMS;
    platform_remember_look(look);
}
