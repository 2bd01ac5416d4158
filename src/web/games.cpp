// The games kept in the page's folder of recordings, as the page lists them once a run
// has ended: each file read by the game's own reader, so that the list shows what a
// recording holds, and a file that the reader refuses is not listed.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <dirent.h>

#include <emscripten.h>

#include "game/world.h"
#include "record/folder.h"
#include "record/recording.h"
#include "web/web.h"

namespace {

constexpr char SUFFIX[] = ".replay";

// A name as the folder gives its files: digits and dashes, then the suffix. Nothing
// else goes into the page's list, which writes names into JSON as they are.
bool listed_name(const std::string& name)
{
    const size_t stem = name.size() - (sizeof SUFFIX - 1);
    return name.size() > sizeof SUFFIX - 1 && name.compare(stem, std::string::npos, SUFFIX) == 0 &&
           std::all_of(name.begin(), name.begin() + static_cast<long>(stem),
                       [](char c) { return (c >= '0' && c <= '9') || c == '-'; }) &&
           name[0] != '-';
}

// A plain file of at most the largest recording's size, read whole; false otherwise.
bool read_file(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return false;
    }
    bytes.resize(recording_file_limit() + 1);
    const size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    bytes.resize(n);
    return n <= recording_file_limit();
}

std::string list;

// The world of the player's game as last kept: the recording that ends in it is the
// game that waits as CONTINUE.
bool kept_pending = false;
uint64_t kept_world = 0;

} // namespace

void note_kept_world()
{
    kept_pending = world.game_pending != 0;
    kept_world = saved_world_hash(world);
}

// The folder and its recordings, newest first (by their start, as the names sort):
// {"folder": PATH, "games": [{"name", "started" (Unix ms), "frames", "score", "level",
// "over" (1: the game ended), "waiting" (1: it is the game that waits as CONTINUE; a game
// neither over nor waiting was left for a new one), "parts"}, ...]}.
extern "C" EMSCRIPTEN_KEEPALIVE const char* web_recordings()
{
    const std::string folder = replay_folder();
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* e = readdir(dir)) {
            if (listed_name(e->d_name)) {
                names.emplace_back(e->d_name);
            }
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return a > b; });
    list = "{\"folder\":\"" + folder + "\",\"games\":[";
    std::vector<uint8_t> bytes;
    // Megabytes, taken for the listing alone.
    const auto listed = std::make_unique<recording>();
    const char* comma = "";
    for (const std::string& name : names) {
        if (!read_file(folder + "/" + name, bytes) ||
            decode_recording(bytes.data(), bytes.size(), *listed) != nullptr) {
            continue;
        }
        const bool waiting =
            !listed->over && kept_pending && listed->part[listed->parts - 1].end_world == kept_world;
        char fields[192];
        std::snprintf(fields, sizeof fields,
                      "\",\"started\":%" PRId64
                      ",\"frames\":%d,\"score\":%d,\"level\":%d,\"over\":%d,\"waiting\":%d,\"parts\":%d}",
                      listed->part[0].started, listed->frames, listed->score, listed->level, listed->over,
                      waiting ? 1 : 0, listed->parts);
        list += comma;
        list += "{\"name\":\"" + name + fields;
        comma = ",";
    }
    list += "]}";
    return list.c_str();
}
