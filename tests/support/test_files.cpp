// Temporary directories and whole-file helpers of the test suites.
#include "test_files.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace test_files {

namespace fs = std::filesystem;

// Gives a suite a directory of its own and reads, writes and lists whole files. The constructor
// makes the directory and the destructor removes it with its contents, so files put under `path`
// last only as long as the object.
temp_dir::temp_dir()
{
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
    // string; afterwards it holds the real name.
    std::string pattern = (fs::temp_directory_path() / "starshards-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path = pattern;
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                              | fs::perms::others_read | fs::perms::others_exec);
}

temp_dir::~temp_dir()
{
    std::error_code ec;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(path, ec)) {
        if (e.is_directory(ec) && !e.is_symlink(ec)) {
            // Deleting entries needs write permission on their directory. It is added before the
            // iterator steps inside, so a directory closed to its owner can be entered too.
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
    }
    fs::remove_all(path, ec);
}

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void write_file(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::vector<std::string> list_dir(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace test_files
