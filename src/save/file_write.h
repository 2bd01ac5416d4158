// The one writer of the program's files: a new file is written whole under a temporary
// name beside the path, synced, renamed over it and the folder synced, so that a failure
// at any step leaves whatever was there. On failure errno tells why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Replaces a plain file of the user's own whole, or leaves the old one as it was;
// anything else (a device, a FIFO, a file with other names or another owner) is written
// into as it stands, without waiting for a FIFO's reader. A symbolic link is kept and
// the file it leads to written.
bool keep_file(const char* path, const uint8_t* data, size_t n);

// A fresh file at the path, whatever was there before.
bool write_new_file(const std::string& path, const uint8_t* data, size_t n);
