// The log of a library loaded with LD_PRELOAD: one line at a time appended to the file an
// environment variable names.
#pragma once

// Appends the line and a line feed with a single write, so that lines from several threads
// or processes never mix; does nothing while the variable is unset or empty. errno is kept.
void append_line(const char* env_name, const char* line);
