// Files and directories for the suites that need places of their own: temporary directories,
// whole-file reads and writes, directory listings.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace test_files {

// A fresh directory under the system's temporary directory that any user can enter,
// for a child that has given up root; removed with the object (made writable again first).
struct temp_dir {
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
    std::filesystem::path path;
};

// The whole content of a file; empty when there is no such file.
std::string read_file(const std::filesystem::path& path);

// Writes the bytes as the whole file, making the directories above it.
void write_file(const std::filesystem::path& path, const std::string& bytes);

// The names of the entries of a directory, sorted.
std::vector<std::string> list_dir(const std::filesystem::path& dir);

}  // namespace test_files
