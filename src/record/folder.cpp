// The recordings' folder: writing a game's file safely, keeping the newest and the best.
#include "record/folder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "record/recorder.h"
#include "save/file_write.h"

namespace {

// The two sets may overlap, so a full folder settles at between 100 and 110 recordings.
constexpr size_t KEEP_NEWEST = 100;
constexpr size_t KEEP_BEST = 10;
// The end of a file is its last 24 bytes: frames, score, level, over, the state's hash.
constexpr size_t END_BYTES = 24;
// The score begins at byte 24 - 20 = 4 of the end block, straight after the four bytes of the
// frame count.
constexpr size_t END_SCORE_FROM_END = 20;
constexpr char SUFFIX[] = ".replay";
constexpr char MAGIC[] = "SSREPLAY";

// The file of the recording in `replay`, once it has one; a new recording gets its own.
std::string file_path;
// The recorder.serial that file_path belongs to; while the two are equal, each write goes over the
// same file.
int file_serial = 0;
bool warned = false;

void warn(const std::string& folder, const char* what, int error)
{
    if (!warned) {
        warned = true;
        std::fprintf(stderr, "Warning: the game's recording cannot be kept in %s: %s: %s\n", folder.c_str(),
                     what, std::strerror(error));
    }
}

// Makes each missing folder along the path, outermost first: "/a/b" gives "/a", then "/a/b". The
// search starts at 1 so that the leading slash doesn't yield an empty name, and a name that
// already exists counts as made.
bool make_folders(const std::string& path)
{
    for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) {
            return true;
        }
    }
}

// Needs at least one character before the suffix and passes over names that start with a dot.
bool is_replay_name(const char* name)
{
    const size_t n = std::strlen(name);
    const size_t s = sizeof SUFFIX - 1;
    return n > s && name[0] != '.' && std::strcmp(name + n - s, SUFFIX) == 0;
}

struct kept_file {
    std::string name;
    int32_t score;
};

// Reads at most `limit` bytes of a plain file; false for anything else.
bool read_file(const std::string& path, std::vector<uint8_t>& bytes, size_t limit)
{
    // Without O_NONBLOCK, opening a named pipe would wait for a writer. The type is checked on the
    // open descriptor, so the file tested is the file read.
    const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > limit) {
        close(fd);
        return false;
    }
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t r = read(fd, bytes.data() + got, bytes.size() - got);
        // An early end or a read error is no failure here: bytes shrinks to what arrived, and
        // decode_recording has to judge it.
        if (r <= 0) {
            break;
        }
        got += static_cast<size_t>(r);
    }
    close(fd);
    bytes.resize(got);
    return true;
}

// The final score of a recording's file, from its first and last bytes alone; false for
// anything but a plain file that begins as a recording.
bool final_score(const std::string& path, int32_t& score)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    struct stat st;
    uint8_t magic[sizeof MAGIC - 1];
    uint8_t end[END_BYTES];
    // The order matters: the size test, at least 8 + 24 = 32 bytes, comes before the second pread
    // so that its offset cannot be negative.
    const bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                    static_cast<size_t>(st.st_size) >= sizeof magic + END_BYTES &&
                    pread(fd, magic, sizeof magic, 0) == static_cast<ssize_t>(sizeof magic) &&
                    std::memcmp(magic, MAGIC, sizeof magic) == 0 &&
                    pread(fd, end, END_BYTES, st.st_size - static_cast<off_t>(END_BYTES)) ==
                        static_cast<ssize_t>(END_BYTES);
    close(fd);
    if (ok) {
        const uint8_t* s = end + END_BYTES - END_SCORE_FROM_END;
        // Lowest byte first: 0x10 0x27 0 0 gives 10000. The top byte is widened to unsigned before
        // its shift, so a negative score doesn't overflow an int.
        score = static_cast<int32_t>(s[0] | s[1] << 8 | s[2] << 16 | static_cast<uint32_t>(s[3]) << 24);
    }
    return ok;
}

// The recordings in the folder, newest first, each with its final score.
std::vector<kept_file> list_recordings(const std::string& folder)
{
    std::vector<kept_file> files;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return files;
    }
    while (const dirent* e = readdir(dir)) {
        int32_t score = 0;
        // A file that fails either test is left off the list, so it is neither counted towards the
        // limits nor removed.
        if (is_replay_name(e->d_name) && final_score(folder + "/" + e->d_name, score)) {
            files.push_back({e->d_name, score});
        }
    }
    closedir(dir);
    // The names start with fixed-width, zero-padded times, so descending text order puts later
    // starts first.
    std::sort(files.begin(), files.end(), [](const kept_file& a, const kept_file& b) { return a.name > b.name; });
    return files;
}

// Keeps the newest and the best, a newer game first among equal scores.
bool remove_old_recordings(const std::string& folder)
{
    const std::vector<kept_file> files = list_recordings(folder);
    // Besides saving work, this guarantees that the loops below, which run to 100 and 10, stay
    // inside their vectors.
    if (files.size() <= KEEP_NEWEST) {
        return false;
    }
    std::vector<size_t> by_score(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        by_score[i] = i;
    }
    // Sorts indices, not files, so that files stays newest first; stability then leaves the newer
    // of two equal scores ahead.
    std::stable_sort(by_score.begin(), by_score.end(),
                     [&](size_t a, size_t b) { return files[a].score > files[b].score; });
    std::vector<bool> keep(files.size(), false);
    for (size_t i = 0; i < KEEP_NEWEST; ++i) {
        keep[i] = true;
    }
    for (size_t k = 0; k < KEEP_BEST; ++k) {
        keep[by_score[k]] = true;
    }
    bool removed = false;
    for (size_t i = 0; i < files.size(); ++i) {
        // With 150 files, 50 go if the ten best are all among the newest 100, and 40 if none are.
        // A file that cannot be unlinked is listed again after the next write.
        if (!keep[i] && unlink((folder + "/" + files[i].name).c_str()) == 0) {
            removed = true;
        }
    }
    return removed;
}

std::string new_file_path(const std::string& folder)
{
    const std::string name = replay_file_name(replay.part[0].started);
    std::string path = folder + "/" + name;
    // Two games begun in the same millisecond: the later one takes a suffix.
    struct stat st;
    // The suffix goes before the extension, as in "20270103-231624-512-2.replay", so that
    // is_replay_name still accepts it.
    for (int n = 2; stat(path.c_str(), &st) == 0; ++n) {
        path = folder + "/" + name.substr(0, name.size() - (sizeof SUFFIX - 1)) + "-" + std::to_string(n) + SUFFIX;
    }
    return path;
}

} // namespace

std::string replay_folder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') {
        return std::string(data) + "/starshards/replays";
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        return {};
    }
    return std::string(home) + "/.local/share/starshards/replays";
}

std::string replay_file_name(int64_t started_ms)
{
    const utc_moment t = utc_of(started_ms);
    char name[64];
    std::snprintf(name, sizeof name, "%04d%02d%02d-%02d%02d%02d-%03d%s", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, t.millisecond, SUFFIX);
    return name;
}

std::string write_replay_file(const std::string& folder, bool& removed)
{
    removed = false;
    if (!recorder.on || folder.empty()) {
        return {};
    }
    if (!make_folders(folder)) {
        warn(folder, "the folder cannot be made", errno);
        return {};
    }
    // A changed serial means another game, which needs a path of its own; find_continued_recording
    // sets both values itself to keep the old path.
    if (file_serial != recorder.serial) {
        file_serial = recorder.serial;
        file_path = new_file_path(folder);
    }
    // Allocated on the first call and reused. encode_recording is given no size, so the buffer
    // must already be large enough.
    static std::vector<uint8_t> bytes(recording_file_limit());
    const size_t n = encode_recording(replay, bytes.data());
    if (!write_new_file(file_path, bytes.data(), n)) {
        warn(folder, "the file cannot be written", errno);
        return {};
    }
    // Reached only after a successful write, so a failed one never costs an older recording.
    removed = remove_old_recordings(folder);
    return file_path;
}

// Candidates are decoded straight into replay, so even a search that finds nothing may overwrite
// it.
bool find_continued_recording(const std::string& folder)
{
    if (folder.empty()) {
        return false;
    }
    const uint64_t here = saved_world_hash(world);
    std::vector<uint8_t> bytes;
    for (const kept_file& f : list_recordings(folder)) {
        const std::string path = folder + "/" + f.name;
        if (!read_file(path, bytes, recording_file_limit()) ||
            decode_recording(bytes.data(), bytes.size(), replay) != nullptr) {
            continue;
        }
        const replay_part& last = replay.part[replay.parts - 1];
        if (replay.rules == rules_identity() && last.end_world == here) {
            recorder.on = 1;
            recorder.open = 0;
            recorder.full = 0;
            // Moving both serials together makes the next write_replay_file replace the file found
            // here instead of starting a new one.
            recorder.serial += 1;
            file_serial = recorder.serial;
            file_path = path;
            return true;
        }
    }
    // With the recorder off, write_replay_file won't store whatever the last candidate left in
    // replay.
    recorder.on = 0;
    return false;
}
