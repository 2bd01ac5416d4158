// The look kept between runs on a desktop: one line, a look's name, in the file "look" of
// the game's folder under $XDG_CONFIG_HOME (or ~/.config where that is unset).
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "save/file_write.h"
#include "shell/look.h"
#include "shell/platform.h"

namespace {

// A line longer than any look's name is no look: it is read only this far.
constexpr int LINE_BYTES = 16;

// The game's folder of settings; empty where neither variable gives one. A relative
// XDG_CONFIG_HOME names no folder the desktop's other programs would agree on: it is
// ignored.
std::string settings_folder()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') {
        return std::string(config) + "/starshards";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        return std::string(home) + "/.config/starshards";
    }
    return {};
}

std::string look_file()
{
    const std::string folder = settings_folder();
    return folder.empty() ? folder : folder + "/look";
}

// The folder and those above it that are missing, readable by their owner alone, as
// desktops keep their users' settings.
bool make_folders(const std::string& folder)
{
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) {
            return true;
        }
    }
}

} // namespace

int platform_recall_look()
{
    const std::string path = look_file();
    if (path.empty()) {
        return -1;
    }
    // Opened without waiting, so that a FIFO in its place cannot hold up the start.
    const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (errno != ENOENT) {
            std::fprintf(stderr, "Warning: %s: %s; the pixel look is taken.\n", path.c_str(),
                         std::strerror(errno));
        }
        return -1;
    }
    char line[LINE_BYTES + 1] = {};
    const ssize_t got = read(fd, line, LINE_BYTES);
    const int error = errno;
    close(fd);
    if (got < 0) {
        std::fprintf(stderr, "Warning: %s: %s; the pixel look is taken.\n", path.c_str(), std::strerror(error));
        return -1;
    }
    // The name is the whole line: a NUL byte in it makes another text.
    std::size_t length = static_cast<std::size_t>(got);
    if (length > 0 && line[length - 1] == '\n') {
        line[--length] = '\0';
    }
    const int kind = std::strlen(line) == length ? parse_look(line) : -1;
    if (kind < 0) {
        std::fprintf(stderr, "Warning: %s says neither %s; it is ignored.\n", path.c_str(),
                     look_names("nor").c_str());
    }
    return kind;
}

// Kept as the state file is (save/file_write.h), so that a crash leaves the old choice or
// the new one.
void platform_remember_look(int kind)
{
    const std::string folder = settings_folder();
    if (folder.empty()) {
        return;
    }
    const std::string path = look_file();
    const std::string line = std::string(look_name(kind)) + "\n";
    if (!make_folders(folder) ||
        !keep_file(path.c_str(), reinterpret_cast<const uint8_t*>(line.data()), line.size())) {
        std::fprintf(stderr, "Warning: %s: %s; the look is not kept for the next run.\n", path.c_str(),
                     std::strerror(errno));
    }
}
