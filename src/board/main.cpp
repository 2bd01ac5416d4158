// starshards-board: the score board's program.
#include <cstdio>

#include "board/options.h"
#include "board/server.h"

// Help, version and errors are printed with their own exit status, or 1 if printing fails;
// otherwise the board's result is the status.
int main(int argc, char** argv)
{
    parsed_options p = parse_options(argc, argv);
    if (!p.run) {
        std::FILE* out = p.status == 0 ? stdout : stderr;
        if (std::fputs(p.text.c_str(), out) < 0 || std::fflush(out) != 0) {
            return 1;
        }
        return p.status;
    }
    return run_board(p.options);
}
