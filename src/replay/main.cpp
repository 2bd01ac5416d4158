// starshards-replay: recordings of Starshards checked, shown, described and made.
#include <cstdio>
#include <cstring>

#include "record/recording.h"
#include "replay/commands.h"
#include "shell/version.h"

namespace {

// Goes to stdout for --help and to stderr for a command line that names no known command. The
// submit line depends on the same switch as its help text and its table entry, and the three must
// stay together.
constexpr char USAGE[] =
    "Usage: starshards-replay verify FILE...\n"
    "       starshards-replay watch [--fullscreen] [--nosound] FILE\n"

    "       starshards-replay info FILE\n"
    "       starshards-replay make --seed N --keys SCRIPT OUT\n"
#if STARSHARDS_SUBMIT
    "       starshards-replay submit URL FILE --name NAME\n"
#endif
    "       starshards-replay {--help | --version}\n";

// Printed straight after USAGE, hence the blank line at its start. The key names repeat
// SCRIPT_KEYS in headless.cpp and must change with it.
constexpr char HELP[] =
    "\n"
    "  verify  play each recording again, as fast as it goes, and say whether every\n"
    "          check in it holds (exit status 0 when every file verifies)\n"

    "  watch   show a recording as the game showed it, with its sound: Space pauses,\n"
    "          Right held runs four times as fast, Escape ends; F10 switches the look\n"
    "          and Alt+Enter fullscreen, as in the game; the last frame stays until a key\n"
    "  info    print a recording's header, one field a line\n"
    "  make    record a game played headless on a seed from a script of inputs, one\n"
    "          line each: FRAME press KEY, or FRAME release KEY (KEY one of left,\n"
    "          right, up, space, return, escape; FRAME counted from the game's first)\n"
#if STARSHARDS_SUBMIT
    "  submit  send a recording to the score board at URL under a NAME of 1 to 12\n"
    "          letters, digits and spaces; the board plays it again and gives its rank\n"
#endif
    "\n"
    "A FILE of - is read from standard input. Recordings of the games played are kept\n"
    "in $XDG_DATA_HOME/starshards/replays (~/.local/share/starshards/replays).\n";

} // namespace

int main(int argc, char** argv)
{
    // Looked for only in first place; after a command's name it is that command's argument.
    if (argc >= 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(USAGE, stdout);
        std::fputs(HELP, stdout);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("starshards-replay %s\n", GAME_VERSION);
        return 0;
    }
    struct command {
        const char* name;
        int (*run)(int, char**);
    };
    // In a build without STARSHARDS_SUBMIT the name submit is simply unknown and gets the usage
    // message.
    constexpr command COMMANDS[] = {
        {"verify", verify_command},
        {"watch",  watch_command },
        {"info",   info_command  },
        {"make",   make_command  },
#if STARSHARDS_SUBMIT
        {"submit", submit_command},
#endif
    };
    for (const command& c : COMMANDS) {
        if (argc >= 2 && std::strcmp(argv[1], c.name) == 0) {
            // The program's and the command's names are dropped: for "verify a b" the command sees
            // a count of 2 with "a" at index 0. The test for two arguments keeps the count from
            // going negative.
            return c.run(argc - 2, argv + 2);
        }
    }
    // Reached with no command or an unknown one; 2 is also what the commands return for wrong
    // arguments.
    std::fputs(USAGE, stderr);
    return 2;
}
