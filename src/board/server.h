// The board's HTTP service: the API, the page and the site, until SIGTERM or SIGINT.
#pragma once

#include "board/options.h"

// Opens the store, listens, serves; returns the exit status.
int run_board(const board_options& options);
