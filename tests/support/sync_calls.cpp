// Records the calls that bring a file's contents and names to the disk, loaded into a
// process with LD_PRELOAD; each is then handed on.
//
// Environment variable, read afresh on every call:
//   SYNC_CALLS_LOG  file to which each call is appended, one line each:
//                     "fsync PATH"       PATH the file or directory that the descriptor is
//                                        open on, as /proc/self/fd names it
//                     "fdatasync PATH"   the same
//                     "rename FROM TO"   the paths exactly as the caller passed them
//                   Unset: nothing is recorded.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "open_calls.h"
#include "preload_log.h"

namespace {

using sync_fn = int (*)(int);
using rename_fn = int (*)(const char*, const char*);

// What the descriptor is open on; "?" where the kernel cannot tell.
std::string fd_path(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t n = readlink(link, path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string("?");
}

void record(const std::string& line)
{
    append_line("SYNC_CALLS_LOG", line.c_str());
}

} // namespace

extern "C" {

int fsync(int fd)
{
    record("fsync " + fd_path(fd));
    static const sync_fn real_fsync = real<sync_fn>("fsync");
    return real_fsync(fd);
}

int fdatasync(int fd)
{
    record("fdatasync " + fd_path(fd));
    static const sync_fn real_fdatasync = real<sync_fn>("fdatasync");
    return real_fdatasync(fd);
}

int rename(const char* from, const char* to) noexcept
{
    record(std::string("rename ") + from + " " + to);
    static const rename_fn real_rename = real<rename_fn>("rename");
    return real_rename(from, to);
}

} // extern "C"
