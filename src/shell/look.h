// The look of the run (a row of view/looks.h): chosen at start-up, switched by F10. The
// screens draw the same frame in every look.
#pragma once

#include <string>

#include "view/looks.h"

// The look of this run; the platform shows each frame in it.
extern int look;

// The look_kind of a look's name, -1 for any other text.
int parse_look(const char* text);

// A look's name: the word a choice is kept and asked for as.
const char* look_name(int kind);

// Every look's name in quotes, in alphabetical order, the last two joined by the word
// given: "\"beams\" or \"pixels\"", for the warnings that say which names there are.
std::string look_names(const char* last_joiner);

// At start-up: STARSHARDS_LOOK where it names a look (any other value, one warning line),
// else the choice the platform kept from an earlier run, else the pixel look.
void choose_look();

// F10: the next look of the table, kept by the platform for the next run.
void switch_look();
