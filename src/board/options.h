// The board's command line: where it listens, where it keeps the runs, how it checks them.
#pragma once

#include <cstdint>
#include <string>

struct board_options {
    std::string host = "127.0.0.1";
    uint16_t port = 8080;
    std::string database;            // "sqlite:PATH" or a libpq URI "postgresql://..."
    int submissions_per_minute = 10; // per address; 0 for no limit
    int verifiers = 0;               // child processes at once
    int queue = 0;                   // recordings waiting for a verifier
    std::string verifier;            // the starshards-replay program
    std::string site;                // the browser build's folder, served under /play/
    int verify_seconds = 60;         // CPU time of one check, half its wall clock
    int verify_memory_mib = 1024;    // address space of one check; 0 for no limit
    int max_connections = 1000;
    bool behind_proxy = false;       // take the client's address from X-Real-IP
};

// What the command line asks for: a board to run, or text to print and an exit status.
struct parsed_options {
    board_options options;
    bool run = false;
    int status = 0;
    std::string text;  // to standard output when status is 0, else to standard error
};

parsed_options parse_options(int argc, char** argv);
