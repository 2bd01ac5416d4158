// The browser build's folder, read into memory once at the start, so that no path of
// a request ever reaches the file system.
#pragma once

#include <map>
#include <string>

struct site_file {
    std::string type;
    std::string bytes;
};

// Relative paths ("index.html", "a/b.js") to their files.
using site_files = std::map<std::string, site_file>;

// Every regular file under dir; throws std::runtime_error when dir cannot be read.
site_files load_site(const std::string& dir);
